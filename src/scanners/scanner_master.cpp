/*
 * Finds files of the compared folders that equal a file of the master folders, on top of the
 * SHA-256 comparison. Items created while the engine scans master folders are flagged master. The
 * flag shows as the atMaster attribute and blocks checking. ProcessGroups then drops the groups
 * that do not mix both kinds, removes their files, corrects the duplicate counts and renumbers
 * what remains.
 */
#include "scanners/scanner_master.h"

#include <algorithm>
#include <unordered_set>

#include "engine/scan_engine.h"

namespace nrv {

TAttributeValue TFileMaster::GetAttributeValue(TSupportedAttribute attr) const {
  if (attr == TSupportedAttribute::atMaster) return FMaster;
  return TFileSHA256::GetAttributeValue(attr);
}

void TFileMaster::SetChecked(bool value) {
  if (FMaster) return;
  TFileSHA256::SetChecked(value);
}

IFileInfoPtr TScannerMaster::CreateFileItem(const TLocalFolderPtr& folder,
                                            const TLocalEntryInfo& entry) {
  return folder->MakeItem<TFileMaster>(entry, engine_.IsScanningMaster());
}

TSettingsInfo TScannerMaster::GetSettingsInfo() {
  auto info = TScannerLocal::GetSettingsInfo();
  info.SectionName = "FolderComparison.Settings";
  info.DataSectionName = "FolderComparison.Settings.Data";
  return info;
}

std::vector<TSupportedAttribute> TScannerMaster::SupportedAttributes() {
  auto a = TScannerSHA256::SupportedAttributes();
  a.push_back(TSupportedAttribute::atMaster);
  return a;
}

void TScannerMaster::ProcessGroups(std::vector<TGroupPtr>& groups,
                                   std::vector<IFileInfoPtr>& files,
                                   TScanProgressInfo& progress) {
  std::unordered_set<const IFileInfo*> dropped;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    const auto& members = (*it)->Files();
    auto masters = std::count_if(members.begin(), members.end(), [](const auto& f) {
      auto v = f->GetAttributeValue(TSupportedAttribute::atMaster);
      return std::holds_alternative<bool>(v) && std::get<bool>(v);
    });
    // The count covers only members whose atMaster value is a true bool. A group of 3 with 1
    // master is kept; with 0 or 3 masters it is removed.
    if (masters != 0 && masters != static_cast<std::ptrdiff_t>(members.size())) continue;
    for (size_t i = 0; i < members.size(); ++i) {
      // Members after the first were counted as duplicates, so removing a group of 3 lowers
      // DuplicateFiles by 2 and DuplicatesSize by the sizes of the last two members.
      if (i > 0) {
        --progress.DuplicateFiles;
        progress.DuplicatesSize -= members[i]->GetSize();
      }
      dropped.insert(members[i].get());
    }
    it->reset();
  }
  groups.erase(std::remove(groups.begin(), groups.end(), nullptr), groups.end());
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const auto& f) { return dropped.count(f.get()) > 0; }),
              files.end());
  for (size_t i = 0; i < groups.size(); ++i) groups[i]->SetGroupNo(static_cast<int32_t>(i + 1));
}

}  // namespace nrv
