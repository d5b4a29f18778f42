#pragma once
#include <string>

namespace nrv::ui {

// Opens a web address with the desktop's default handler; false when none took it.
bool OpenDocument(const std::string& url);
// Opens a local file with the program the desktop associates with its type.
bool OpenFile(const std::string& path);

}  // namespace nrv::ui
