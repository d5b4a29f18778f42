#include "platform/symlink.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_copy.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/real_paths.h"
#include "services/app_log.h"

namespace nrv::platform {

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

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

bool CreateFileSymLink(const std::string& original, const std::string& link) {
  try {
    const std::string absolute = AbsolutePath(original);
    struct stat orig_st {};
    if (!StatPath(absolute, orig_st, true)) ThrowErrno(errno, "original " + original);
    const std::string target = LinkText(absolute, link);

    struct stat link_st {};
    if (!StatPath(link, link_st, false)) {
      if (errno != ENOENT) ThrowErrno(errno, "link " + link);
      if (SymlinkPath(target, link) != 0) ThrowErrno(errno, "symlink " + link);
      return true;
    }
    if (S_ISLNK(link_st.st_mode) && ToDisplayPath(ReadLinkPath(link)) == ToDisplayPath(target)) {
      return true;
    }
    if (S_ISDIR(link_st.st_mode)) ThrowErrno(EISDIR, link);
    // When the original resolves to the very entry being replaced (it is a link
    // to it, or lies below a linked folder that leads here), the new link would
    // point at itself and the data would be gone.
    if (RealPath(absolute) == RealEntryPath(link)) {
      ThrowErrno(ELOOP, "the original is the file itself: " + original);
    }

    const std::string backup = link + ".slt";
    if (!RenameNoReplace(link, backup)) ThrowErrno(errno, "backup " + backup);
    if (SymlinkPath(target, link) != 0) {
      const int err = errno;
      if (!RenameNoReplace(backup, link)) {
        AppLog().WriteLog("Failed to restore " + link + " from " + backup, 1);
      }
      ThrowErrno(err, "symlink " + link);
    }
    if (UnlinkPath(backup) != 0) {
      AppLog().WriteLog("Failed to remove " + backup, 2);
    }
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to create symlink " + original + " -> " + link, e);
    return false;
  }
}

}  // namespace nrv::platform
