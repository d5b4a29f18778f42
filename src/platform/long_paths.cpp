/*
 * Lets file system calls take paths longer than the kernel's limit. TPathAt turns a path into a
 * folder descriptor plus a short remainder. Each wrapper builds one, makes the matching *at call,
 * and lets the destructor close the descriptor without disturbing errno, so callers can report the
 * call's own error.
 */
#include "platform/long_paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace nrv::platform {

TPathAt::TPathAt(const std::string& path) : dir_(AT_FDCWD), rest_(path) {
  if (path.size() < PATH_MAX) return;
  size_t pos = 0;
  if (path[0] == '/') {
    dir_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
      ok_ = false;
      return;
    }
    pos = 1;
  }
  // Take a 5000-byte absolute path with PATH_MAX 4096: pos starts at 1, and cut is the last '/' at
  // or before byte 4096. The part before cut is opened relative to "/", and the loop repeats until
  // fewer than 4096 bytes remain.
  while (path.size() - pos >= PATH_MAX) {
    // The longest run of whole components that the kernel accepts in one call.
    const size_t cut = path.rfind('/', pos + PATH_MAX - 1);
    // No slash after pos within the limit means one component alone is too long.
    if (cut == std::string::npos || cut <= pos) {
      errno = ENAMETOOLONG;
      ok_ = false;
      return;
    }
    const std::string piece = path.substr(pos, cut - pos);
    const int next = ::openat(dir_, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      ok_ = false;
      return;
    }
    // AT_FDCWD is negative, so a relative path never closes the current folder.
    if (dir_ >= 0) ::close(dir_);
    dir_ = next;
    pos = cut + 1;
  }
  rest_ = path.substr(pos);
  // A path that ends at a cut slash names the last opened folder itself.
  if (rest_.empty()) rest_ = ".";
}

TPathAt::~TPathAt() {
  // The callers report errno after the call; closing must not change it.
  const int err = errno;
  if (dir_ >= 0) ::close(dir_);
  errno = err;
}

int OpenPath(const std::string& path, int flags, mode_t mode) {
  const TPathAt at(path);
  return at.ok() ? ::openat(at.dir(), at.rest(), flags, mode) : -1;
}

bool StatPath(const std::string& path, struct stat& st, bool follow_link) {
  const TPathAt at(path);
  return at.ok() && ::fstatat(at.dir(), at.rest(), &st, follow_link ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

int UnlinkPath(const std::string& path) {
  const TPathAt at(path);
  return at.ok() ? ::unlinkat(at.dir(), at.rest(), 0) : -1;
}

int RenamePath(const std::string& from, const std::string& to, unsigned flags) {
  const TPathAt a(from), b(to);
  return a.ok() && b.ok() ? ::renameat2(a.dir(), a.rest(), b.dir(), b.rest(), flags) : -1;
}

int LinkPath(const std::string& from, const std::string& to) {
  const TPathAt a(from), b(to);
  return a.ok() && b.ok() ? ::linkat(a.dir(), a.rest(), b.dir(), b.rest(), 0) : -1;
}

int SymlinkPath(const std::string& target, const std::string& link) {
  const TPathAt at(link);
  return at.ok() ? ::symlinkat(target.c_str(), at.dir(), at.rest()) : -1;
}

int MakeFolderPath(const std::string& path, mode_t mode) {
  const TPathAt at(path);
  return at.ok() ? ::mkdirat(at.dir(), at.rest(), mode) : -1;
}

int RemoveFolderPath(const std::string& path) {
  const TPathAt at(path);
  return at.ok() ? ::unlinkat(at.dir(), at.rest(), AT_REMOVEDIR) : -1;
}

std::string ReadLinkPath(const std::string& path) {
  const TPathAt at(path);
  if (!at.ok()) return {};
  // A link's target is at most PATH_MAX - 1 bytes.
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlinkat(at.dir(), at.rest(), buf.data(), buf.size());
  if (n < 0) return {};
  // A result that fills the whole buffer may be cut short, so it is refused.
  if (static_cast<size_t>(n) >= buf.size()) {
    errno = ENAMETOOLONG;
    return {};
  }
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace nrv::platform
