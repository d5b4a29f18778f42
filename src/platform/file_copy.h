#pragma once
#include <sys/stat.h>

#include <string>

namespace nrv::platform {

// Moving and copying files without ever replacing what stands at the target: a
// name that is taken makes the operation fail and leaves both files as they were.

// Renames from to to unless an entry named to exists (renameat2 with
// RENAME_NOREPLACE; on a file system that lacks it, link + unlink, or a rename
// after checking the target). False with errno set on failure.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Copies the regular file from to the new file to (created exclusively), with
// the mode and the access and modification times of from. A symbolic link from is
// followed. Throws std::system_error; a partial target is removed.
void CopyFileNoReplace(const std::string& from, const std::string& to);

// Copies the open regular file `in` (whose fstat is `st`) into the open new file
// `out`, with its mode and times, and forces the copy to the disk. Throws
// std::system_error naming `what`.
void CopyOpenFile(int in, int out, const struct stat& st, const std::string& what);

// Creates folder with all missing parents. Throws std::system_error.
void ForceDirectories(const std::string& folder);

}  // namespace nrv::platform
