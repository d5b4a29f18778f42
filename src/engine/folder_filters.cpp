#include "engine/folder_filters.h"

#include "services/code_utils.h"

namespace nrv {

namespace {

std::string WithSeparator(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool IsExcludedFolder(const std::string& folder, const std::vector<std::string>& exclude_paths) {
  for (const auto& ex : exclude_paths) {
    if (!ex.empty() && StartsWith(folder, WithSeparator(ex))) return true;
  }
  return false;
}

bool IsIgnoredFolder(const std::string& folder, const std::vector<std::string>& ignore_list) {
  for (const auto& entry : ignore_list) {
    if (entry.empty()) continue;
    if (entry == "*.*" || StartsWith(folder, entry)) return true;
    // An entry without wildcards matches what starts with it, which the test
    // above has answered; the wildcard test decodes the whole path, once per
    // folder of the walk and entry, and the paths of a deep tree are long.
    if (entry.find_first_of("*?") != std::string::npos &&
        MatchesWildcardExact(entry + "*", folder)) {
      return true;
    }
  }
  return false;
}

}  // namespace nrv
