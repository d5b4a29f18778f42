// The mail scanner's folder pickers and shell operations: like the local
// scanner's, each goes through the desktop's services
// (platform/desktop_services.h), with mail folders in place of any directory.
#include <algorithm>
#include <map>

#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "platform/xdg_paths.h"
#include "scanners/mail/mail_locations.h"
#include "scanners/mail/maildir_layout.h"
#include "scanners/mail/scanner_maildir.h"
#include "services/app_log.h"
#include "services/translation.h"

namespace nrv {

namespace {

// Where the pickers open: the first store found in the usual places, so that
// the mail is one click away; else the home folder.
std::string PickerStart() {
  const auto stores = maildir::KnownMailStores();
  return stores.empty() ? platform::HomeDir() : stores.front();
}

// The mail's message file where it is now (a mail program may have renamed it
// to change its flags since the scan); empty when it is gone.
std::string MessageFileNow(const IFileInfoPtr& file) {
  TMaildirMail* mail = AsMaildirMail(file);
  if (!mail) return {};
  if (!mail->Relocate()) {
    AppLog().WriteLog("Mail no longer in its folder: " + mail->GetFullName(), 2);
    return {};
  }
  return mail->GetFullName();
}

}  // namespace

void TScannerMaildir::RefuseFolders(
    const std::vector<std::pair<std::string, std::string>>& refused) {
  // One message per reason, naming its folders: several folders picked at once
  // do not open a message each.
  std::map<std::string, std::string> by_problem;
  for (const auto& [path, problem] : refused) {
    AppLog().WriteLog("Folder not added (" + problem + "): " + path, 2);
    by_problem[problem] += "\n" + path;
  }
  for (const auto& [problem, paths] : by_problem) {
    platform::ShowRefusal(Translate(problem) + paths);
  }
}

IFolderPtr TScannerMaildir::SelectFolder() {
  std::vector<std::string> chosen;
  if (!platform::SelectDirectories(Translate("Select Folder"), PickerStart(), chosen, false) ||
      chosen.empty()) {
    return nullptr;
  }
  // Mails move into a folder's cur/: a directory that merely holds folders
  // cannot take them.
  if (const std::string problem = maildir::MailFolderProblem(chosen.front(), true);
      !problem.empty()) {
    RefuseFolders({{chosen.front(), problem}});
    return nullptr;
  }
  return GetFolderByName(chosen.front());
}

void TScannerMaildir::SelectFolders(std::vector<IFolderPtr>& folders) {
  // A cancelled picker leaves the folders passed in as they were.
  std::vector<std::string> chosen;
  if (!platform::SelectDirectories(Translate("Select Folders"), PickerStart(), chosen, true)) {
    return;
  }
  std::vector<std::string> listed;
  for (const auto& f : folders) {
    if (f) listed.push_back(maildir::FolderPath(f->GetName()));
  }
  std::vector<std::pair<std::string, std::string>> refused;
  for (const std::string& path : chosen) {
    if (const std::string problem = maildir::MailFolderProblem(path); !problem.empty()) {
      refused.emplace_back(path, problem);
      continue;
    }
    const std::string folder = maildir::FolderPath(path);
    if (std::find(listed.begin(), listed.end(), folder) != listed.end()) continue;
    listed.push_back(folder);
    folders.push_back(GetFolderByName(folder));
  }
  if (!refused.empty()) RefuseFolders(refused);
}

bool TScannerMaildir::CheckValidDragDropData(const std::vector<std::string>& data) {
  // All or nothing: the window adds every dropped entry once this answers yes.
  return !data.empty() && std::all_of(data.begin(), data.end(), [](const std::string& p) {
    return maildir::MailFolderProblem(p).empty();
  });
}

void TScannerMaildir::ShowFile(const IFileInfoPtr& file) {
  if (const std::string path = MessageFileNow(file); !path.empty()) platform::OpenFile(path);
}

void TScannerMaildir::ShowFileWith(const IFileInfoPtr& file) {
  if (const std::string path = MessageFileNow(file); !path.empty()) platform::OpenFileWith(path);
}

void TScannerMaildir::ShowFileLocation(const IFileInfoPtr& file) {
  if (const std::string path = MessageFileNow(file); !path.empty()) {
    platform::ShowFileInFolder(path);
  }
}

void TScannerMaildir::ShowTrashFolder(const IFileInfoPtr& file) {
  std::string folder;
  if (TMaildirMail* mail = AsMaildirMail(file)) {
    folder = mail->FolderNow();
  } else if (const auto& paths = engine_.ScanSettings().IncludePaths; !paths.empty()) {
    folder = paths.front();
  }
  if (folder.empty() || !maildir::IsDirectory(folder)) return;
  const std::string store = maildir::StoreRootOf(folder, TopFolderOf(folder));
  // Showing makes nothing: a store without a trash folder is shown as it is.
  const std::string trash = maildir::FindTrashFolder(store);
  platform::OpenFolder(trash.empty() ? store : trash);
}

}  // namespace nrv
