#pragma once
// Where a file's data lies on its device, for reading many files in the order
// of the disk rather than of their names.
#include <cstdint>
#include <optional>
#include <string>

namespace nrv::platform {

// The physical byte offset of the file's first data extent on its device, from
// the FIEMAP request; nothing when the file system does not tell (no FIEMAP,
// data kept inside the inode, an empty or sparse start) or the file cannot be
// opened. Symbolic links are not followed.
std::optional<uint64_t> FirstExtentOffset(const std::string& path);

}  // namespace nrv::platform
