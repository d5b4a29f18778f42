#pragma once
// Loadable modules: the parts of the core that need large libraries (FFmpeg for
// the music mode, GMime for mail, libgsf and FreeXL for workbooks) are built as
// shared objects of their own and loaded the first time they are used. A scan
// of plain files then never maps those libraries, whose pages would otherwise
// count in every run's memory.
//
// A module exports one C function, `norvalis_module_table`, that returns its
// table of entry points (a struct the core declares; see the *_backend.h
// headers) for the version of that table it was built with.
#include <string>

namespace nrv::platform {

// The table of the module `name` (file lib<name>.so) when its version is
// `version`; loaded once per process and never unloaded. nullptr when it cannot
// be loaded, with the reason in `why`. The module is looked for in the folder
// named by NORVALIS_MODULE_DIR when that is set (and nowhere else), otherwise
// beside the installed program (<prefix>/lib/norvalis), then in the build tree.
const void* ModuleTable(const std::string& name, int version, std::string& why);

}  // namespace nrv::platform
