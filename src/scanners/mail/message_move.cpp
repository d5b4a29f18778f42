/*
 * Moves one message file into a Maildir folder without replacing anything there. It renames when
 * both lie on one file system and otherwise copies through the destination's tmp/, writing each
 * step to disk before the next.
 */
#include "scanners/mail/message_move.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/file_copy.h"
#include "platform/long_paths.h"
#include "platform/unique_fd.h"

namespace nrv::maildir {

namespace {

// Writes a file's or a folder's pending changes to disk.
bool SyncPath(const std::string& path, bool directory) {
  // Directories open with O_DIRECTORY and files with O_NOFOLLOW; a failed open makes the result
  // false.
  platform::TUniqueFd fd(
      platform::OpenPath(path, O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : O_NOFOLLOW)));
  return fd.get() >= 0 && fsync(fd.get()) == 0;
}

}  // namespace

bool MoveMessage(const std::string& from, const std::string& dest_folder,
                 const std::string& dest_subdir, const std::string& name, std::string& why) {
  const std::string to = dest_folder + dest_subdir + "/" + name;
  if (platform::RenameNoReplace(from, to)) {
    // Syncing the directory writes the new entry to disk; the rename has already happened, so the
    // move succeeds whatever the sync returns.
    SyncPath(dest_folder + dest_subdir, true);
    return true;
  }
  // Only a cross-device error goes on to copying; any other failure, such as a file already at the
  // target, ends here with the original untouched.
  if (errno != EXDEV) {
    why = std::strerror(errno);
    return false;
  }
  // Another file system: the way a delivery writes a message.
  const std::string staged = dest_folder + "tmp/" + name;
  try {
    platform::CopyFileNoReplace(from, staged);
  } catch (const std::system_error& e) {
    why = e.what();
    return false;
  }
  if (!SyncPath(staged, false)) {
    why = std::string("cannot write the copy to disk: ") + std::strerror(errno);
    platform::UnlinkPath(staged);
    return false;
  }
  // The rename refuses to overwrite, so a file of that name that appeared meanwhile is kept, and
  // the staged copy is removed.
  if (!platform::RenameNoReplace(staged, to)) {
    why = std::strerror(errno);
    platform::UnlinkPath(staged);
    return false;
  }
  if (!SyncPath(dest_folder + dest_subdir, true)) {
    why = std::string("cannot write the folder to disk: ") + std::strerror(errno);
    platform::UnlinkPath(to);
    return false;
  }
  if (platform::UnlinkPath(from) != 0) {
    // Exactly one copy: the original stays, the new one goes.
    why = std::strerror(errno);
    platform::UnlinkPath(to);
    return false;
  }
  return true;
}

}  // namespace nrv::maildir
