/*
 * Writes a file under a temporary name beside its target and renames it over the target on Commit,
 * so the target name holds either the old file or the complete new one. The constructor creates
 * missing parent folders and opens the temporary file; Write gathers bytes that Flush passes to
 * write; Commit flushes, fsyncs, closes and renames. Once Commit starts, fd_ is -1, so later
 * Writes throw and the destructor leaves the files alone; before that the destructor closes and
 * unlinks the temporary file.
 */
#include "services/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "services/settings_file.h"

namespace nrv {

namespace {

// Bytes are gathered until the buffer reaches 1 MiB (1 << 20); Write then drains it with Flush.
constexpr size_t kBufferSize = 1 << 20;

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" (no slash) gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& path) : path_(path) {
  const std::string folder = FolderOf(path);
  // "." and "/" always exist, so only other folders are passed to CreateFolders.
  if (folder != "." && folder != "/") CreateFolders(folder);
  std::string templ = path + ".XXXXXX";
  // mkostemp rewrites the six X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) ThrowErrno("Cannot create a temporary file beside " + path);
  temp_path_ = name.data();
  // mkstemp makes the file private; a report or a saved scan gets the
  // permissions any new file of the user gets.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask is put back at once; with mask 022 the
  // file gets 0644.
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  buffer_.reserve(kBufferSize);
}

TReplacingFile::~TReplacingFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(temp_path_.c_str());
  }
}

void TReplacingFile::Write(const void* data, size_t size) {
  if (fd_ < 0) throw std::system_error(EBADF, std::generic_category(), "Closed " + path_);
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TReplacingFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("Cannot write " + path_);
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void TReplacingFile::Commit() {
  Flush();
  if (fsync(fd_) != 0) ThrowErrno("Cannot flush " + path_);
  // fd_ is cleared before close so the destructor neither closes the descriptor twice nor unlinks
  // a file that rename may already have moved.
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    unlink(temp_path_.c_str());
    ThrowErrno("Cannot close " + path_);
  }
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
    // errno is saved first because unlink may change it.
    const int err = errno;
    unlink(temp_path_.c_str());
    throw std::system_error(err, std::generic_category(), "Cannot replace " + path_);
  }
}

}  // namespace nrv
