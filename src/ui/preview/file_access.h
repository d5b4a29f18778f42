#pragma once
#include <sys/stat.h>
#include <QFile>
#include <memory>
#include <string>

namespace nrv::ui {

// Opens the file at `path` for reading by its bytes, so that names which are
// not valid in the locale's encoding open all the same. Null when it cannot be
// opened or is not a regular file (a FIFO would block the preview thread).
std::unique_ptr<QFile> OpenRegularFile(const std::string& path, struct stat* st = nullptr);

}  // namespace nrv::ui
