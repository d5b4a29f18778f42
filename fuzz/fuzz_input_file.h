#pragma once
// The parsers under test read files by name or descriptor, as the program
// does; each input is written to one file in a folder of the process's own.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace nrv::fuzz {

// The folder, made once per process under $TMPDIR (or /tmp).
inline const std::string& InputFolder() {
  static const std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nrv-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) abort();
    return templ;
  }();
  return folder;
}

// Writes the input to `name` in the folder and returns its path.
inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
  const std::string path = InputFolder() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

}  // namespace nrv::fuzz
