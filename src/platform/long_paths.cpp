#include "platform/long_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace nrv::platform {

namespace {

// Opens the folder that holds the last component of a long path and leaves in
// `rest` the remainder relative to it (shorter than PATH_MAX). Returns the
// folder descriptor, or -1 with errno set.
int OpenLongPathFolder(const std::string& path, std::string& rest) {
  size_t pos = 0;
  int dir = AT_FDCWD;
  if (path[0] == '/') {
    dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    pos = 1;
  }
  while (path.size() - pos >= PATH_MAX) {
    // The longest run of whole components that the kernel accepts in one call.
    size_t cut = path.rfind('/', pos + PATH_MAX - 1);
    if (cut == std::string::npos || cut <= pos) {
      if (dir != AT_FDCWD) ::close(dir);
      errno = ENAMETOOLONG;
      return -1;
    }
    const std::string piece = path.substr(pos, cut - pos);
    int next = ::openat(dir, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    if (dir != AT_FDCWD) ::close(dir);
    if (next < 0) {
      errno = err;
      return -1;
    }
    dir = next;
    pos = cut + 1;
  }
  rest = path.substr(pos);
  if (rest.empty()) rest = ".";
  return dir;
}

}  // namespace

int OpenPath(const std::string& path, int flags, mode_t mode) {
  if (path.size() < PATH_MAX) return ::open(path.c_str(), flags, mode);
  std::string rest;
  const int dir = OpenLongPathFolder(path, rest);
  if (dir < 0 && dir != AT_FDCWD) return -1;
  const int fd = ::openat(dir, rest.c_str(), flags, mode);
  const int err = errno;
  if (dir != AT_FDCWD) ::close(dir);
  errno = err;
  return fd;
}

bool StatPath(const std::string& path, struct stat& st, bool follow_link) {
  const int flags = follow_link ? 0 : AT_SYMLINK_NOFOLLOW;
  if (path.size() < PATH_MAX) return ::fstatat(AT_FDCWD, path.c_str(), &st, flags) == 0;
  std::string rest;
  const int dir = OpenLongPathFolder(path, rest);
  if (dir < 0 && dir != AT_FDCWD) return false;
  const bool ok = ::fstatat(dir, rest.c_str(), &st, flags) == 0;
  const int err = errno;
  if (dir != AT_FDCWD) ::close(dir);
  errno = err;
  return ok;
}

}  // namespace nrv::platform
