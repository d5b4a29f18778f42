#include "platform/file_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/entry_at.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/unique_fd.h"

namespace nrv::platform {

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// Copies the rest of in to out with read and write.
void CopyByReading(int in, int out, const std::string& what) {
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, "read " + what);
    if (n == 0) return;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) ThrowErrno(errno, "write " + what);
      done += w;
    }
  }
}

// copy_file_range lets the kernel (or the file system, by reflink) do the work;
// where it cannot, the plain loop continues from the same offsets.
void CopyContent(int in, int out, off_t size, const std::string& what) {
  off_t copied = 0;
  while (copied < size) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(size - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // unsupported here, or the file shrank: finish by reading
    copied += n;
  }
  CopyByReading(in, out, what);
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to) {
  TPathAt a(from), b(to);
  return a.ok() && b.ok() && RenameAtNoReplace(a.dir(), a.rest(), b.dir(), b.rest());
}

void CopyFileNoReplace(const std::string& from, const std::string& to) {
  const std::string what = from + " -> " + to;
  // O_NONBLOCK: a FIFO put in place of the file must not hang the copy.
  TUniqueFd in(OpenPath(from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.get() < 0) ThrowErrno(errno, "open " + from);
  struct stat st {};
  if (fstat(in.get(), &st) != 0) ThrowErrno(errno, "stat " + from);
  if (!S_ISREG(st.st_mode)) ThrowErrno(EINVAL, "not a regular file: " + from);
  fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

  TUniqueFd out(OpenPath(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (out.get() < 0) ThrowErrno(errno, "create " + to);
  try {
    CopyContent(in.get(), out.get(), st.st_size, what);
    if (fchmod(out.get(), st.st_mode & 07777) != 0) ThrowErrno(errno, "chmod " + to);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.get(), times) != 0) ThrowErrno(errno, "set times " + to);
    if (close(out.release()) != 0) ThrowErrno(errno, "close " + to);
  } catch (...) {
    UnlinkPath(to);  // ours: created exclusively above
    throw;
  }
}

void CopyOpenFile(int in, int out, const struct stat& st, const std::string& what) {
  CopyContent(in, out, st.st_size, what);
  if (fchmod(out, st.st_mode & 07777) != 0) ThrowErrno(errno, "chmod " + what);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (futimens(out, times) != 0) ThrowErrno(errno, "set times " + what);
  if (fsync(out) != 0) ThrowErrno(errno, "sync " + what);
}

void ForceDirectories(const std::string& folder) {
  // By hand rather than std::filesystem, which stops at the kernel's path limit.
  const std::string path = ExcludeTrailingSeparator(folder);
  if (path.empty() || path == "/") return;
  struct stat st {};
  if (StatPath(path, st, true)) {
    if (!S_ISDIR(st.st_mode)) ThrowErrno(ENOTDIR, "create folder " + folder);
    return;
  }
  if (errno != ENOENT) ThrowErrno(errno, "create folder " + folder);
  ForceDirectories(ExtractFilePath(path));
  if (MakeFolderPath(path, 0777) != 0 && errno != EEXIST) {
    ThrowErrno(errno, "create folder " + folder);
  }
}

}  // namespace nrv::platform
