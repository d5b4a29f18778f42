#pragma once
// Changing directory entries relative to a descriptor of their folder, so that
// every step of an action acts on the folder it checked, however the path to it
// changes meanwhile.
#include <sys/stat.h>

#include <string>

namespace nrv::platform {

// A folder opened for the *at calls (and fsync); -1 with errno set on failure.
// Paths of any length.
int OpenFolderFd(const std::string& path);
// The same, but refusing a symbolic link anywhere on the path (openat2 with
// RESOLVE_NO_SYMLINKS where the kernel has it, a walk component by component
// with O_NOFOLLOW elsewhere).
int OpenFolderFdNoLinks(const std::string& path);

// renameat2 with RENAME_NOREPLACE; on a file system that lacks it, a hard link
// and an unlink, or (without hard links) a rename after checking the target.
// False with errno set.
bool RenameAtNoReplace(int from_dir, const std::string& from, int to_dir, const std::string& to);

// A short name no file of ours or anybody's is likely to have, for an entry
// while an action holds it: ".nrv-" and 12 random hexadecimal digits. Short, so
// that it fits wherever the file's own name fits.
std::string PrivateName();

// A name in the folder that nothing holds, made from `name`: "a.txt" gives
// "a (2).txt", "a (3).txt"..., shortened to fit a directory entry. Empty when
// none is free.
std::string FreeNameBeside(int dir, const std::string& name);

// Whether something (anything, a dangling link too) stands at dir/name.
bool EntryAt(int dir, const std::string& name, struct stat* st = nullptr);

// Forces the folder's entries to the disk. False with errno set.
bool SyncFolder(int dir);

}  // namespace nrv::platform
