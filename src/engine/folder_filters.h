#pragma once
#include <string>
#include <vector>

namespace nrv {

// The folder tests the user steers by lists. Linux paths are case-sensitive, so
// both compare letter case exactly: excluding /t/Photos leaves /t/photos alone.

// The folder (display form, with trailing "/") lies in or below one of the
// exclude folders. The separator keeps "/a/b" from excluding "/a/bc/".
bool IsExcludedFolder(const std::string& folder, const std::vector<std::string>& exclude_paths);
// The folder is matched by an entry of the ignore list: the entry "*.*" (every
// folder), a folder the path starts with, or a wildcard pattern ("*" any run,
// "?" one character) that, followed by "*", covers the path.
bool IsIgnoredFolder(const std::string& folder, const std::vector<std::string>& ignore_list);

}  // namespace nrv
