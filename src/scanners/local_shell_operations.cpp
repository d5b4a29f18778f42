// The local scanner's folder pickers and shell operations: each hands the
// item's path to the desktop's services (platform/desktop_services.h).
#include "platform/desktop_services.h"
#include "platform/xdg_paths.h"
#include "scanners/scanner_local.h"
#include "services/translation.h"

namespace nrv {

IFolderPtr TScannerLocal::SelectFolder() {
  std::vector<std::string> chosen;
  if (!platform::SelectDirectories(Translate("Select Folder"), platform::HomeDir(), chosen,
                                   false) ||
      chosen.empty()) {
    return nullptr;
  }
  return std::make_shared<TLocalFolder>(chosen.front());
}

void TScannerLocal::SelectFolders(std::vector<IFolderPtr>& folders) {
  std::vector<std::string> names;
  for (const auto& f : folders) {
    if (f) names.push_back(f->GetName());
  }
  // The chosen folders come in a list of their own: a cancelled picker leaves
  // the folders passed in as they were.
  std::vector<std::string> chosen;
  platform::SelectDirectories(Translate("Select Folders"), platform::HomeDir(), chosen, true);
  names.insert(names.end(), chosen.begin(), chosen.end());
  folders.clear();
  for (const auto& n : names) folders.push_back(std::make_shared<TLocalFolder>(n));
}

void TScannerLocal::ShowProperties(const IFileInfoPtr& file) {
  if (AsLocalFile(file)) platform::ShowFileProperties(file->GetFullName());
}

void TScannerLocal::ShowFile(const IFileInfoPtr& file) {
  if (AsLocalFile(file)) platform::OpenFile(file->GetFullName());
}

void TScannerLocal::ShowFileWith(const IFileInfoPtr& file) {
  if (AsLocalFile(file)) platform::OpenFileWith(file->GetFullName());
}

void TScannerLocal::ShowFileLocation(const IFileInfoPtr& file) {
  if (AsLocalFile(file)) platform::ShowFileInFolder(file->GetFullName());
}

void TScannerLocal::ShowTrashFolder(const IFileInfoPtr&) {
  platform::ShowRecycleBin();
}

}  // namespace nrv
