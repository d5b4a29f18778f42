#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace nrv {

// A file written from start to end that replaces its name only when it is
// complete: the bytes go to a temporary file beside it, which Commit() flushes
// to disk and renames over the name. Until then an older file of that name stays
// as it was, and a writer that fails (or is destroyed without Commit) removes
// its temporary file. Other programs may read the old file meanwhile.
// Every failure throws std::system_error naming the file.
class TReplacingFile {
 public:
  // Creates the folder and its parents when missing.
  explicit TReplacingFile(const std::string& path);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  void Flush();

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace nrv
