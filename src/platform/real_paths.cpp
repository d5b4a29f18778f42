#include "platform/real_paths.h"

#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/long_paths.h"
#include "platform/path_forms.h"

namespace nrv::platform {

namespace {

// Pushes the components of path onto todo so that the first comes off first.
void PushComponents(const std::string& path, std::vector<std::string>& todo) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) todo.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// realpath(3) one component at a time, for results of any length: realpath
// itself stops at the kernel's path limit.
std::string RealPathByComponents(const std::string& path) {
  std::vector<std::string> todo;
  PushComponents(AbsolutePath(path), todo);
  std::string done;  // resolved so far, without links; "" is the root
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.back());
    todo.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // `done` holds no link, so its parent in text is its parent on disk.
      done.erase(done.empty() ? 0 : done.rfind('/'));
      continue;
    }
    const std::string next = done + "/" + part;
    struct stat st {};
    if (!StatPath(next, st, false)) return {};
    if (!S_ISLNK(st.st_mode)) {
      if (!todo.empty() && !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return {};
      }
      done = next;
      continue;
    }
    if (++links > 40) {
      errno = ELOOP;
      return {};
    }
    const std::string target = ReadLinkPath(next);
    if (target.empty()) return {};
    if (target[0] == '/') done.clear();
    PushComponents(target, todo);
  }
  return done.empty() ? "/" : done;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  if (!cwd) throw std::system_error(errno, std::generic_category(), "getcwd");
  return IncludeTrailingSeparator(cwd.get()) + path;
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  if (real) return std::string(real.get());
  return errno == ENAMETOOLONG ? RealPathByComponents(path) : std::string();
}

std::string RealEntryPath(const std::string& path) {
  const std::string abs = AbsolutePath(path);
  const std::string folder = RealPath(ExtractFilePath(abs));
  return folder.empty() ? std::string() : IncludeTrailingSeparator(folder) + ExtractFileName(abs);
}

}  // namespace nrv::platform
