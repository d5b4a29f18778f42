#include "platform/folder_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/long_paths.h"

namespace nrv::platform {
namespace {

struct TKeptFolder {
  std::string path;  // with its trailing separator
  int fd = -1;
};

// A few folders per thread: the files of one folder come close together in the
// reading order, and two threads share the work.
struct TFolderCache {
  int depth = 0;  // nested scopes
  std::array<TKeptFolder, 8> kept;
  size_t next = 0;

  void Clear() {
    for (auto& k : kept) {
      if (k.fd >= 0) ::close(k.fd);
      k = {};
    }
    next = 0;
  }
  // The descriptor of `folder`, opened when not kept; -1 when it cannot be.
  int FolderFd(std::string_view folder) {
    for (const auto& k : kept) {
      if (k.fd >= 0 && k.path == folder) return k.fd;
    }
    // O_PATH: only for lookups below it, which need the same search right as
    // a lookup of the whole path would.
    const int fd = OpenPath(std::string(folder), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    TKeptFolder& slot = kept[next];
    next = (next + 1) % kept.size();
    if (slot.fd >= 0) ::close(slot.fd);
    slot.path = folder;
    slot.fd = fd;
    return fd;
  }
};

thread_local TFolderCache t_cache;

}  // namespace

TFolderFdScope::TFolderFdScope() {
  ++t_cache.depth;
}

TFolderFdScope::~TFolderFdScope() {
  if (--t_cache.depth == 0) t_cache.Clear();
}

int OpenReading(const std::string& path, int flags) {
  const auto slash = path.rfind('/');
  if (t_cache.depth > 0 && slash != std::string::npos && slash + 1 < path.size()) {
    const int dir = t_cache.FolderFd(std::string_view(path).substr(0, slash + 1));
    if (dir >= 0) {
      int fd;
      do {
        fd = ::openat(dir, path.c_str() + slash + 1, flags);
      } while (fd < 0 && errno == EINTR);
      return fd;
    }
  }
  return OpenPath(path, flags);
}

}  // namespace nrv::platform
