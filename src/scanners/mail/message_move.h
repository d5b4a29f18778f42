#pragma once
#include <string>

namespace nrv::maildir {

// Moves the message file `from` into `dest_folder`/`dest_subdir`/`name`
// without ever replacing a file there. On one file system a rename; across
// file systems the message is copied into the destination's tmp/, written to
// disk (fsync), renamed into place, and only then is `from` removed. On any
// failure the original stays where it was and no copy is left behind; false
// with the system's words in `why`.
bool MoveMessage(const std::string& from, const std::string& dest_folder,
                 const std::string& dest_subdir, const std::string& name, std::string& why);

}  // namespace nrv::maildir
