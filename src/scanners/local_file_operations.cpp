// File operations of the local scanner: delete, trash, move, rename, link and
// their undo. None of them ever replaces an existing file: a name that is taken
// makes the operation fail, and the files stay as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/drives.h"
#include "platform/file_copy.h"
#include "platform/file_tests.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/symlink.h"
#include "platform/trash.h"
#include "scanners/scanner_local.h"
#include "services/app_log.h"

namespace nrv {

namespace {

// Whether a directory entry other than a folder stands at path. Unlike
// TLocalFile::Exists this does not follow a link: a dangling link is still an
// entry that can be deleted, moved or renamed, and is in the way of a new file.
bool EntryPresent(const std::string& path) {
  struct stat st {};
  return platform::StatPath(path, st, false) && !S_ISDIR(st.st_mode);
}

bool AnyEntryAt(const std::string& path) {
  struct stat st {};
  return platform::StatPath(path, st, false);
}

// Where a restored copy is written before it takes the file's name, so that an
// interrupted copy never stands under that name.
std::string RestoreTempName(const std::string& full) {
  return full + ".nrv-restore";
}

bool IsTheTrashedFile(const TLocalFile& file) {
  struct stat st {};
  if (!platform::StatPath(file.GetDestLocation(), st, false)) return false;
  const TFileIdentity now = TFileIdentity::Of(st), was = file.Identity();
  return (st.st_mode & S_IFMT) == (file.Mode() & S_IFMT) && now.device == was.device &&
         now.inode == was.inode && now.size == was.size && now.modified == was.modified;
}

std::string SystemErrorText(int err) {
  return std::strerror(err);
}

}  // namespace

bool TScannerLocal::DeleteFile(const IFileInfoPtr& file, bool permanently) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  try {
    const std::string full = local->GetFullName();
    if (permanently) {
      bool ok = true;
      int err = 0;
      if (EntryPresent(full) && platform::UnlinkPath(full) != 0) {
        err = errno;
        ok = false;
      }
      if (ok) {
        FollowRemovedName(*local);
        AppLog().WriteLog("File deleted: " + local->GetDisplayName(), 3);
      } else {
        AppLog().WriteLog("Failed to delete file: " + local->GetDisplayName(), SystemErrorText(err),
                          1);
      }
      return ok;
    }
    if (!EntryPresent(full)) {
      AppLog().WriteLog("File moved to trash: " + local->GetDisplayName(), 3);
      return true;  // already gone; nothing to record
    }
    std::string trash_name;
    if (!platform::MoveFileToTrash(full, trash_name)) {
      const int err = errno;
      AppLog().WriteLog("Failed to move file to trash: " + local->GetDisplayName(),
                        SystemErrorText(err), 1);
      return false;
    }
    local->SetDestLocation(trash_name);
    FollowRemovedName(*local);
    AppLog().WriteLog("File moved to trash: " + local->GetDisplayName(), 3);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to delete file " + local->GetFullName(), e);
    return false;
  }
}

bool TScannerLocal::MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                             bool keep_folder_structure) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !AsLocalFolder(dest_folder) || !dest_folder->Exists()) return false;
  try {
    const std::string full = local->GetFullName();
    std::string target;
    if (keep_folder_structure) {
      // The path below the mount point is kept below the destination.
      const std::string root = platform::IncludeTrailingSeparator(platform::GetDisplayDrive(full));
      const size_t at = root.empty() ? std::string::npos : full.find(root);
      if (at == std::string::npos) throw std::invalid_argument("no mount point in " + full);
      target = dest_folder->GetName() + full.substr(at + root.size());
    } else {
      target = dest_folder->GetName() + local->GetName();
    }
    if (AnyEntryAt(target)) {
      AppLog().WriteLog("Target file already exists: " + platform::ToDisplayPath(target), 3);
      return false;
    }
    platform::ForceDirectories(platform::ExtractFilePath(target));
    // Either the file is at the target afterwards and gone from its place, or
    // nothing changed: there is no half-moved state to clean up.
    platform::MoveFileNoReplace(full, target);
    local->SetDestLocation(target);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException(
        "Failed to move file " + platform::ToDisplayPath(local->GetFullName()), e);
    return false;
  }
}

bool TScannerLocal::PutBack(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  try {
    const std::string full = local->GetFullName();
    const std::string moved = local->GetDestLocation();
    if (AnyEntryAt(full)) {
      AppLog().WriteLog("Original file already exists: " + platform::ToDisplayPath(full), 3);
      return false;
    }
    if (moved.empty()) throw std::invalid_argument("the file was not moved");
    platform::ForceDirectories(local->GetPath());
    platform::MoveFileNoReplace(moved, full);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException(
        "Failed to put file back " + platform::ToDisplayPath(local->GetFullName()), e);
    return false;
  }
}

bool TScannerLocal::UnDeleteFile(const IFileInfoPtr& file, bool permanently) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  if (local->Exists()) return true;
  try {
    if (permanently) {
      // Only a member that holds the deleted content now is copied: a kept copy
      // edited since (or a member the scan never compared) is not the file that
      // was deleted.
      const std::string full = local->GetFullName();
      const std::string temp = RestoreTempName(full);
      platform::ForceDirectories(local->GetPath());
      std::string why;
      if (!RestoreRemovedContent(*local, temp, why)) {
        AppLog().WriteLog("Failed to undelete " + local->GetDisplayName(), why, 1);
        return false;
      }
      if (!platform::RenameNoReplace(temp, full)) {
        const int err = errno;
        platform::UnlinkPath(temp);
        throw std::system_error(err, std::generic_category(), "rename to " + full);
      }
      return true;
    }
    if (local->GetDestLocation().empty()) return false;
    // The trash was emptied and another file trashed under the same name: that
    // one is not put in this file's place. A file is only ever renamed into the
    // trash, so the one that went there keeps its inode, size and time.
    if (!IsTheTrashedFile(*local)) {
      AppLog().WriteLog("Failed to undelete " + local->GetDisplayName(),
                        local->GetDestLocation() + " is not the file moved to the trash", 1);
      return false;
    }
    return platform::RestoreFromTrash(local->GetDestLocation(), local->GetFullName());
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to undelete " + local->GetDisplayName(), e);
    return false;
  }
}

bool TScannerLocal::LinkToOriginal(const IFileInfoPtr& file) {
  // The kept copy, never another link or a resolved member: a link to a link
  // dangles as soon as that one is undone or removed.
  return AsLocalFile(file) && LinkToCopy(file, KeptCopyOf(file));
}

bool TScannerLocal::LinkToCopy(const IFileInfoPtr& file, const IFileInfoPtr& kept) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !AsLocalFile(kept) || kept == file) return false;
  if (!platform::CreateFileSymLink(kept->GetFullName(), local->GetFullName())) return false;
  FollowRemovedName(*local);
  return true;
}

bool TScannerLocal::Unlink(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !IsSymbolicLink(file)) return false;
  try {
    // The copy is made and proven complete before the link gives up its name;
    // should that fail, the link is put back.
    const std::string full = local->GetFullName();
    const std::string temp = RestoreTempName(full);
    std::string why;
    if (!RestoreRemovedContent(*local, temp, why)) {
      AppLog().WriteLog("Failed to unlink " + local->GetDisplayName(), why, 1);
      return false;
    }
    const std::string backup = full + ".slt";
    if (!platform::RenameNoReplace(full, backup)) {
      const int err = errno;
      platform::UnlinkPath(temp);
      throw std::system_error(err, std::generic_category(), "rename " + full);
    }
    if (!platform::RenameNoReplace(temp, full)) {
      const int err = errno;
      platform::RenameNoReplace(backup, full);
      platform::UnlinkPath(temp);
      throw std::system_error(err, std::generic_category(), "rename to " + full);
    }
    platform::UnlinkPath(backup);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to unlink " + local->GetDisplayName(), e);
    return false;
  }
}

bool TScannerLocal::Rename(const IFileInfoPtr& file, const std::string& new_name) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !EntryPresent(local->GetFullName())) return false;
  if (local->GetName() == new_name) return true;
  try {
    // A name with a separator would move the file elsewhere.
    if (new_name.empty() || new_name == "." || new_name == ".." ||
        new_name.find('/') != std::string::npos) {
      throw std::invalid_argument("not a file name");
    }
    const std::string ext = platform::ExtractFileExt(new_name);
    const std::string base = new_name.substr(0, new_name.size() - ext.size());
    std::string candidate = new_name;
    for (int i = 1; AnyEntryAt(local->GetPath() + candidate) && i <= 99; ++i) {
      candidate = base + " (" + std::to_string(i) + ")" + ext;
    }
    const std::string target = local->GetPath() + candidate;
    if (!platform::RenameNoReplace(local->GetFullName(), target)) {
      throw std::system_error(errno, std::generic_category(), "rename to " + candidate);
    }
    local->SetDestLocation(target);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to rename file " + local->GetFullName() + " to " + new_name,
                               e);
    return false;
  }
}

bool TScannerLocal::RestoreName(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  if (local->GetFullName() == local->GetDestLocation()) return true;
  if (local->GetDestLocation().empty()) return false;
  return platform::RenameNoReplace(local->GetDestLocation(), local->GetFullName());
}

}  // namespace nrv
