/*
 * Works on folder entries through descriptors of their folders. OpenFolderFd and
 * OpenFolderFdNoLinks give the descriptor, the second refusing symbolic links. EntryAt,
 * FreeNameBeside and RenameAtNoReplace then look up, choose and move names relative to that
 * descriptor, and SyncFolder flushes the folder afterwards. Failures come back through errno,
 * which each step keeps intact across its own clean-up calls.
 */
#include "platform/entry_at.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/long_paths.h"
#include "platform/path_forms.h"

namespace nrv::platform {

int OpenFolderFd(const std::string& path) {
  return OpenPath(path.empty() ? "." : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// openat2 needs the whole path in one call, so it is tried only below PATH_MAX. ENOSYS or EINVAL
// (an older kernel) fall through to the walk; any other failure, such as ELOOP for a link, is
// returned as it is.
int OpenFolderFdNoLinks(const std::string& path) {
  const std::string p = path.empty() ? "." : path;
#ifdef SYS_openat2
  struct open_how how {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  if (p.size() < PATH_MAX) {
    const long fd = syscall(SYS_openat2, AT_FDCWD, p.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EINVAL)) return static_cast<int>(fd);
  }
#endif
  // One component at a time, none of them a link.
  int dir = open(p.front() == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t at = 0;
  while (dir >= 0 && at < p.size()) {
    size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    // O_NOFOLLOW makes a link component fail. errno is saved across close so the caller sees
    // openat's error, and a failed step ends the loop with -1.
    const int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    close(dir);
    errno = err;
    dir = next;
  }
  return dir;
}

// Any failure other than ENOENT, such as EACCES, counts as an entry being there.
bool EntryAt(int dir, const std::string& name, struct stat* st) {
  struct stat local {};
  return fstatat(dir, name.c_str(), st ? st : &local, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool RenameAtNoReplace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  struct stat st {};
  if (fstatat(from_dir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // A hard link cannot replace anything.
    if (linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) {
      // When the old name cannot be removed, the new link is dropped again so the file keeps one
      // name, and the unlink's errno is reported.
      if (unlinkat(from_dir, from.c_str(), 0) == 0) return true;
      const int err = errno;
      unlinkat(to_dir, to.c_str(), 0);
      errno = err;
      return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  }
  // A file system without hard links (FAT...): check, then rename. Only a file
  // created in the instant between the two could be replaced.
  if (EntryAt(to_dir, to)) {
    errno = EEXIST;
    return false;
  }
  return renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0;
}

// Each of the 6 bytes gives two digits, high half first: 0xA7 gives "a7".
std::string PrivateName() {
  unsigned char bytes[6] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = ".nrv-";
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

std::string FreeNameBeside(int dir, const std::string& name) {
  std::string ext = ExtractFileExt(name);
  std::string base = name.substr(0, name.size() - ext.size());
  if (ext.size() > NAME_MAX / 2) {
    base += ext;
    ext.clear();
  }
  for (int n = 2; n < 10000; ++n) {
    const std::string number = " (" + std::to_string(n) + ")";
    std::string b = base;
    // With NAME_MAX 255, " (2)" and ".txt" leave 247 bytes for the base. The cut then moves back
    // past UTF-8 continuation bytes (10xxxxxx), so it lands before a lead byte.
    if (b.size() + number.size() + ext.size() > NAME_MAX) {
      size_t keep = NAME_MAX - number.size() - ext.size();
      // Do not cut a UTF-8 sequence in two.
      while (keep > 0 && (static_cast<unsigned char>(b[keep]) & 0xC0) == 0x80) --keep;
      b.resize(keep);
    }
    const std::string candidate = b + number + ext;
    if (!EntryAt(dir, candidate)) return candidate;
  }
  return {};
}

bool SyncFolder(int dir) {
  return fsync(dir) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
}

}  // namespace nrv::platform
