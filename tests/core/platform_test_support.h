#pragma once
// Small helpers shared by the platform tests: a real temporary folder and an
// environment variable changed for the length of one test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/long_paths.h"

namespace nrv::platform::testing {

class TTempDir {
 public:
  TTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "nrv-platform-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = templ;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    // The standard library's removal stops at the kernel's path limit; rm does not.
    if (ec) {
      const int rc = std::system(("rm -rf -- '" + path_ + "'").c_str());
      if (rc != 0) ADD_FAILURE() << "cannot remove " << path_;
    }
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder, without trailing "/".
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& content = "x") const {
    const std::string p = *this / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string MakeDir(const std::string& name) const {
    const std::string p = *this / name;
    std::filesystem::create_directories(p);
    return p;
  }

 private:
  std::string path_;
};

// Folders of 200 bytes each below `below`, deep enough that a file in the last
// one has a path longer than the kernel accepts in one call; returns that folder.
inline std::string MakeDeepFolder(const std::string& below) {
  std::string deep = below;
  while (deep.size() < PATH_MAX + 300) {
    deep += "/" + std::string(200, 'd');
    EXPECT_EQ(MakeFolderPath(deep, 0755), 0) << deep.size();
  }
  return deep;
}

// The whole content of a file ("" when it cannot be read).
// A path below the mount point that holds it, without a leading "/": what
// "keep folder structure" puts below a destination. /tmp is a file system of
// its own on many systems (a tmpfs), so this is not always the path without its
// first "/".
inline std::string BelowMountPoint(const std::string& path) {
  std::string root = GetDisplayDrive(path);
  if (root.empty() || root.back() != '/') root += '/';
  return path.substr(root.size());
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry exists, without following a symbolic link.
inline bool Present(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace nrv::platform::testing
