#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace nrv::platform {

// open(2) and fstatat(2) for paths of any length. The kernel refuses a path of
// PATH_MAX bytes or more ("File name too long") although the walk reaches such
// files through the descriptors of their folders; a long path is therefore
// opened piece by piece, each piece shorter than the limit and relative to the
// folder the previous piece opened. Shorter paths take the plain call. Only the
// last component is affected by O_NOFOLLOW / AT_SYMLINK_NOFOLLOW, as with the
// plain calls. Failures return -1 (false) with errno set.
int OpenPath(const std::string& path, int flags, mode_t mode = 0);
bool StatPath(const std::string& path, struct stat& st, bool follow_link);

}  // namespace nrv::platform
