#include "platform/symlink.h"

#include <limits.h>

#include "platform/path_forms.h"
#include "platform/real_paths.h"

namespace nrv::platform {

// A link holds at most PATH_MAX - 1 bytes; the way from the link's own folder to
// the original, both resolved, is short when the two lie near each other
// however deep they are.
std::string LinkText(const std::string& original, const std::string& link) {
  if (original.size() < PATH_MAX) return original;
  const std::string from = ExtractFilePath(RealEntryPath(link));
  const std::string to = RealPath(original);
  if (from.empty() || to.empty()) return original;
  size_t common = 0;  // the length of the shared folders, up to a "/"
  for (size_t i = 0; i < from.size() && i < to.size() && from[i] == to[i]; ++i) {
    if (from[i] == '/') common = i + 1;
  }
  std::string up;
  for (size_t i = common; i < from.size(); ++i) {
    if (from[i] == '/') up += "../";
  }
  return up + to.substr(common);
}

}  // namespace nrv::platform
