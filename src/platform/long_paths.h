#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace nrv::platform {

// File system calls for paths of any length. The kernel refuses a path of
// PATH_MAX bytes or more ("File name too long") although the walk reaches such
// files through the descriptors of their folders; a long path is therefore
// opened piece by piece, each piece shorter than the limit and relative to the
// folder the previous piece opened, and the call is made with the *at variant
// relative to the last folder. Shorter paths take the plain call. Only the last
// component is affected by O_NOFOLLOW / AT_SYMLINK_NOFOLLOW, as with the plain
// calls.

// A path as the *at calls take it: a folder descriptor and the rest of the path
// relative to it, short enough for the kernel. For a path shorter than the limit
// that is the current folder (AT_FDCWD) and the path itself.
class TPathAt {
 public:
  explicit TPathAt(const std::string& path);
  ~TPathAt();
  TPathAt(const TPathAt&) = delete;
  TPathAt& operator=(const TPathAt&) = delete;
  // False (errno set) when a folder on the way could not be opened.
  bool ok() const { return ok_; }
  int dir() const { return dir_; }
  const char* rest() const { return rest_.c_str(); }

 private:
  int dir_;
  std::string rest_;
  bool ok_ = true;
};

// Failures return -1 (false, empty) with errno set.
int OpenPath(const std::string& path, int flags, mode_t mode = 0);
bool StatPath(const std::string& path, struct stat& st, bool follow_link);
int UnlinkPath(const std::string& path);
// renameat2(2); flags as there (0 or RENAME_NOREPLACE).
int RenamePath(const std::string& from, const std::string& to, unsigned flags);
// A hard link `to` of the entry `from` (not following a link at `from`).
int LinkPath(const std::string& from, const std::string& to);
int SymlinkPath(const std::string& target, const std::string& link);
int MakeFolderPath(const std::string& path, mode_t mode);
int RemoveFolderPath(const std::string& path);
// The target of the symbolic link at path; "" on failure.
std::string ReadLinkPath(const std::string& path);

}  // namespace nrv::platform
