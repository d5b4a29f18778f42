/*
 * Opens the path with POSIX calls, rejects anything but a regular file, then wraps the descriptor
 * in a QFile that closes it; null on any failure.
 */
#include "ui/preview/file_access.h"

#include <fcntl.h>
#include <unistd.h>

namespace nrv::ui {

std::unique_ptr<QFile> OpenRegularFile(const std::string& path, struct stat* st) {
  // O_NONBLOCK keeps opening a FIFO from waiting before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (st) *st = info;
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}

}  // namespace nrv::ui
