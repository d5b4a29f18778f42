#include "scanners/mail/maildir_folder.h"

#include <cerrno>
#include <cstring>

#include "platform/long_paths.h"
#include "scanners/mail/maildir_layout.h"
#include "services/app_log.h"

namespace nrv {

TMaildirFolder::TMaildirFolder(const std::string& path) : FFolderPath(maildir::FolderPath(path)) {}

bool TMaildirFolder::Exists() const {
  return maildir::IsDirectory(FFolderPath);
}

bool TMaildirFolder::IsEmpty() const {
  return maildir::IsEmptyMaildirFolder(FFolderPath);
}

IFolderPtr TMaildirFolder::GetParent() const {
  // None above the file system's root: walks up end there.
  const std::string parent = maildir::ParentOf(FFolderPath);
  if (parent == FFolderPath) return nullptr;
  return std::make_shared<TMaildirFolder>(parent);
}

bool TMaildirFolder::Delete() {
  // A mail program expects its store and its trash folders to stay.
  if (!IsEmpty() || maildir::StoreRootOf(FFolderPath) == FFolderPath ||
      maildir::IsInTrashFolder(FFolderPath)) {
    return false;
  }
  const char* const subdirs[] = {"tmp", "new", "cur"};
  int removed = 0;
  for (const char* sub : subdirs) {
    if (platform::RemoveFolderPath(FFolderPath + sub) != 0) break;
    ++removed;
  }
  if (removed == 3 &&
      platform::RemoveFolderPath(FFolderPath.substr(0, FFolderPath.size() - 1)) == 0) {
    return true;
  }
  // Something arrived meanwhile: the folder stays a complete Maildir folder.
  const std::string reason = std::strerror(errno);
  for (int i = 0; i < removed; ++i) platform::MakeFolderPath(FFolderPath + subdirs[i], 0700);
  AppLog().WriteLog("Mail folder not removed (" + reason + "): " + FFolderPath, 2);
  return false;
}

void TMaildirFolder::SetName(const std::string& path) {
  FFolderPath = maildir::FolderPath(path);
}

}  // namespace nrv
