#pragma once
#include <string>

namespace nrv::platform {

// What a link at `link` holds to reach the absolute path `original`: that path,
// or, when it is too long for a link, the way there from the link's folder.
std::string LinkText(const std::string& original, const std::string& link);

}  // namespace nrv::platform
