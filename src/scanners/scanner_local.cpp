#include "scanners/scanner_local.h"
#include "services/sort_ranks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <typeinfo>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "engine/scan_engine.h"
#include "platform/drives.h"
#include "platform/file_tests.h"
#include "platform/folder_classes.h"
#include "platform/long_paths.h"
#include "platform/mount_table.h"
#include "platform/name_tests.h"
#include "platform/path_forms.h"
#include "platform/real_paths.h"
#include "platform/special_folders.h"
#include "scanners/walk_ahead.h"
#include "services/app_log.h"
#include "services/text.h"

namespace nrv {

TLocalFile* AsLocalFile(const IFileInfoPtr& file) {
  IFileInfo* f = file.get();
  if (!f) return nullptr;
  // Asked by every file test of every file, and the items of a scan are all of
  // one type: the answer for the last type asked about is kept.
  thread_local const std::type_info* last_type = nullptr;
  thread_local bool last_is_local = false;
  const std::type_info* type = &typeid(*f);
  if (type != last_type) {
    last_is_local = dynamic_cast<TLocalFile*>(f) != nullptr;
    last_type = type;
  }
  return last_is_local ? static_cast<TLocalFile*>(f) : nullptr;
}
TLocalFolder* AsLocalFolder(const IFolderPtr& folder) {
  return dynamic_cast<TLocalFolder*>(folder.get());
}

namespace {

// The byte-by-byte comparison holds many files open at once; allow as many
// descriptors as the system lets this process have. (The walk itself holds a
// few dozen at most, however deep the tree.)
void RaiseDescriptorLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

}  // namespace

void TScannerLocal::Initialize() {
  walk_ahead_.Stop();
  FScanFolders.clear();
  walked_.clear();
  files_seen_.clear();
  FindMountedFiles();
  RaiseDescriptorLimit();
}

void TScannerLocal::FindMountedFiles() {
  mounted_files_.clear();
  platform::RefreshMountTable();
  const auto mounts = platform::CurrentMounts();
  track_all_files_ = !mounts || mounts->empty();
  if (track_all_files_) return;
  for (const auto& m : *mounts) {
    // Asking a network or user-space file system could wait for a server; files
    // are mounted over files from local disks (containers' host files).
    if (platform::IsNetworkFileSystem(m) || m.fs_type.rfind("fuse", 0) == 0) continue;
    struct stat st {};
    if (lstat(m.mount_point.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      mounted_files_.emplace(st.st_dev, st.st_ino);
    }
  }
}

std::vector<IFolderPtr> TScannerLocal::ConvertFolder(const IFolderPtr& folder) {
  std::vector<IFolderPtr> result;
  try {
    if (!AsLocalFolder(folder)) return result;
    for (const auto& p : platform::ExpandSpecialFolder(folder->GetName())) {
      result.push_back(std::make_shared<TLocalFolder>(p));
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Folder conversion failed", e);
  }
  return result;
}

TSettingsInfo TScannerLocal::GetSettingsInfo() {
  return TSettingsInfo{"Scan.Settings",
                       "Scan.Settings.Data",
                       "IncludeFolders",
                       "ExcludeFolders",
                       "IncludeMasks",
                       "ExcludeMasks",
                       "*.*"};
}

bool TScannerLocal::CheckValidDragDropData(const std::vector<std::string>& data) {
  for (const auto& p : data) {
    struct stat st {};
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

bool TScannerLocal::FolderExists(const IFolderPtr& folder) {
  return AsLocalFolder(folder) && folder->Exists();
}

#define NRV_FOLDER_TEST(Method, Test)                        \
  bool TScannerLocal::Method(const IFolderPtr& folder) {     \
    return AsLocalFolder(folder) && Test(folder->GetName()); \
  }
#define NRV_FILE_TEST(Method, Test)                        \
  bool TScannerLocal::Method(const IFileInfoPtr& file) {   \
    return AsLocalFile(file) && Test(file->GetFullName()); \
  }

NRV_FOLDER_TEST(IsAppFolder, platform::IsAppFolderPath)
NRV_FOLDER_TEST(IsSysFolder, platform::IsSysFolderPath)
NRV_FOLDER_TEST(IsJunctionPoint, platform::IsJunctionPath)
NRV_FOLDER_TEST(IsTempFolder, platform::IsTempFolderPath)
NRV_FOLDER_TEST(IsTrashFolder, platform::IsTrashPath)
NRV_FOLDER_TEST(IsHidden, platform::IsHiddenPath)
NRV_FOLDER_TEST(IsSymbolicLink, platform::IsSymLinkPath)
NRV_FILE_TEST(IsTempFile, platform::IsTempFilePath)
NRV_FILE_TEST(IsCompressed, platform::IsCompressedPath)
NRV_FILE_TEST(IsSymbolicLink, platform::IsSymLinkPath)

#undef NRV_FOLDER_TEST
#undef NRV_FILE_TEST

// A file's own name decides, kept by the walk: no path is put together.
bool TScannerLocal::IsHidden(const IFileInfoPtr& file) {
  auto* f = AsLocalFile(file);
  return f && platform::IsHiddenPath(f->Name());
}

// The walk recorded the entry's type and link count; no second look at the disk.
bool TScannerLocal::IsSysFile(const IFileInfoPtr& file) {
  auto* f = AsLocalFile(file);
  return f && !S_ISREG(f->Mode());
}

bool TScannerLocal::IsHardLink(const IFileInfoPtr& file) {
  auto* f = AsLocalFile(file);
  return f && S_ISREG(f->Mode()) && f->Links() > 1;
}

IFolderPtr TScannerLocal::GetFolder(const std::string& folder_name) {
  // A folder the user names may be a symbolic link to the folder meant: it is
  // resolved here, at the top of the walk only. Links met inside are never
  // followed.
  std::string path = folder_name;
  const std::string entry = platform::ExcludeTrailingSeparator(folder_name);
  struct stat st {};
  if (!entry.empty() && platform::StatPath(entry, st, false) && S_ISLNK(st.st_mode)) {
    const std::string real = platform::RealPath(entry);
    struct stat target {};
    if (!real.empty() && platform::StatPath(real, target, false) && S_ISDIR(target.st_mode)) {
      AppLog().WriteLog(
          "Folder is a symbolic link, scanning its target: " + folder_name + " -> " + real, 3);
      path = real;
    }
  }
  // Linux names are case-sensitive: the cache key is the exact path.
  auto key = TLocalFolder(path).GetName();
  auto it = FScanFolders.find(key);
  if (it != FScanFolders.end()) return it->second;
  auto folder = std::make_shared<TLocalFolder>(path);
  FScanFolders.emplace(key, folder);
  return folder;
}

bool TScannerLocal::BeginWalk(const TLocalFolderPtr& folder) {
  if (folder->walked_elsewhere) return false;
  if (folder->Fd() >= 0) return true;
  // Opened again after its descriptor was closed deeper down: the same walk.
  const bool again = folder->WasOpened();
  if (!folder->OpenForWalk()) return false;
  // A folder reached again (a bind mount, or overlapping include folders) would
  // list its files twice under two names: deleting one "duplicate" would then
  // delete the only copy.
  if (!again && !walked_.emplace(folder->Device(), folder->Inode()).second) {
    folder->walked_elsewhere = true;
    folder->EndWalk();
    AppLog().WriteLog("Folder skipped (already scanned): " + folder->GetDisplayName(), 2);
    return false;
  }
  return true;
}

std::vector<IFolderPtr> TScannerLocal::GetFolders(const IFolderPtr& folder) {
  std::vector<IFolderPtr> result;
  auto local = std::dynamic_pointer_cast<TLocalFolder>(folder);
  if (!local) return result;
  try {
    // Taken before the walk changes anything of the folder: the helper is
    // done with it from here on.
    auto look = walk_ahead_.Take(*local);
    if (!BeginWalk(local)) return result;
    // What the helper read ahead, when it read this very folder.
    if (look && look->device == local->Device() && look->inode == local->Inode()) {
      local->UseLook(std::move(look));
    }
    local->Entries();
  } catch (...) {
    // Nothing below it is walked: its descriptor goes now, not with the folder.
    local->EndWalk();
    throw;
  }
  // Only folders the user named are looked up by path below.
  const std::string base = FScanFolders.empty() ? std::string() : local->GetName();
  for (const auto& e : local->Entries()) {
    bool is_dir = e.type == DT_DIR;
    if (e.type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = fstatat(local->Fd(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(st.st_mode);
    }
    if (!is_dir) continue;
    // A folder the user named is reused; the others are reached from their
    // parent only, once per scan, and are not kept in the table (a folder met
    // again under another name is caught by its identity in BeginWalk).
    auto it = base.empty() ? FScanFolders.end() : FScanFolders.find(base + e.name + "/");
    if (it != FScanFolders.end()) {
      result.push_back(it->second);
    } else {
      result.push_back(std::make_shared<TLocalFolder>(local, e.name));
    }
  }
  local->ForgetFolderEntries();
  walk_ahead_.Submit(*local, result);
  return result;
}

bool TScannerLocal::AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) {
  return engine_.AddFile(CreateFileItem(folder, entry));
}

void TScannerLocal::ScanFolder(const IFolderPtr& folder) {
  auto local = std::dynamic_pointer_cast<TLocalFolder>(folder);
  if (!local || !BeginWalk(local)) return;
  struct TEnd {
    TLocalFolder* f;
    ~TEnd() { f->EndWalk(); }
  } end{local.get()};
  const int dir_fd = local->Fd();
  size_t name_bytes = 0, files = 0;
  for (const auto& e : local->Entries()) {
    if (e.type == DT_DIR) continue;
    name_bytes += e.name.size();
    ++files;
  }
  local->ReserveNames(name_bytes);
  local->ReserveItems(files);
  // Its items need its path.
  if (name_bytes > 0) local->KeepWholeName();
  // A folder that can be listed but not searched names its files and lets none
  // of them be looked at: the walk reports it as a folder it could not read.
  int unexamined = 0;
  // The status the helper read ahead, one per entry not listed as a folder.
  const TFolderLook* look = local->Look();
  size_t at = 0;
  for (const auto& e : local->Entries()) {
    if (e.type == DT_DIR) continue;
    // Only log lines name the file; most files never need the text.
    auto shown = [&] { return local->GetDisplayName() + e.name; };
    struct stat st {};
    int err = 0;
    if (look && at < look->status.size()) {
      st = look->status[at].st;
      err = look->status[at++].error;
    } else if (fstatat(dir_fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      err = errno;
    }
    if (err != 0) {
      // Gone since the listing, or not accessible: nothing to compare.
      if (err != ENOENT && unexamined == 0) unexamined = err;
      AppLog().WriteLog("File skipped (cannot read its status: " + std::string(std::strerror(err)) +
                            "): " + shown(),
                        2);
      continue;
    }
    if (S_ISDIR(st.st_mode)) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link holds no data of its own and is never followed: grouping it with
      // its target would let the user delete the target and keep a dangling link.
      struct stat target {};
      bool to_folder = fstatat(dir_fd, e.name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
      if (to_folder) {
        AppLog().WriteLog("Folder skipped (symbolic link): " + shown() + "/", 2);
      } else {
        AppLog().WriteLog("File skipped (symbolic link): " + shown(), 3);
      }
      continue;
    }
    // A file with one name met a second time is the same file seen through a
    // bind mount: listing it twice would offer the only copy as its own
    // duplicate. Files with several names (hard links) are left to the settings.
    if (st.st_nlink == 1 &&
        (track_all_files_ || mounted_files_.count({st.st_dev, st.st_ino}) != 0) &&
        !files_seen_.emplace(st.st_dev, st.st_ino).second) {
      AppLog().WriteLog("File skipped (already scanned under another name): " + shown(), 2);
      continue;
    }
    if (!text::IsValidUtf8(e.name)) {
      AppLog().WriteLog("File name is not valid UTF-8 (kept as it is): " + shown(), 3);
    }
    TLocalEntryInfo info;
    info.name = e.name;
    info.size = static_cast<int64_t>(st.st_size);
    info.modified = TDateTime::FromTimespec(st.st_mtim);
    info.changed = TDateTime::FromTimespec(st.st_ctim);
    info.mode = st.st_mode;
    info.links = st.st_nlink;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    AddFoundFile(local, info);
  }
  if (unexamined != 0) {
    throw std::system_error(unexamined, std::generic_category(),
                            "cannot examine the files of " + local->GetDisplayName());
  }
}

namespace {

// An attribute's value as the text the sort compares.
std::string AttributeText(const TAttributeValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* l = std::get_if<int64_t>(&v)) return std::to_string(*l);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* d = std::get_if<TDateTime>(&v)) return d->ToLocalString();
  return {};
}

}  // namespace

int TScannerLocal::CompareAttributes(const IFileInfoPtr& left, const IFileInfoPtr& right,
                                     TSupportedAttribute attribute) {
  switch (attribute) {
    case TSupportedAttribute::atGroup:
      return left->GetGroupNo() - right->GetGroupNo();
    case TSupportedAttribute::atSize: {
      auto a = left->GetSize(), b = right->GetSize();
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case TSupportedAttribute::atModified: {
      auto a = left->GetModified(), b = right->GetModified();
      return a == b ? 0 : (a > b ? 1 : -1);
    }
    default:
      break;
  }
  return text::CompareLocale(text::FoldCase(AttributeText(left->GetAttributeValue(attribute))),
                             text::FoldCase(AttributeText(right->GetAttributeValue(attribute))));
}

std::vector<uint32_t> TScannerLocal::AttributeSortRanks(const std::vector<IFileInfoPtr>& items,
                                                        TSupportedAttribute attribute) {
  // Numbers and times compare cheaply as they are.
  using A = TSupportedAttribute;
  if (attribute == A::atGroup || attribute == A::atSize || attribute == A::atModified) return {};
  // Paths repeat for every file of a folder: each distinct text gets its
  // collation key once, and the items only its index.
  std::vector<std::string> keys;
  std::vector<uint32_t> of_item;
  of_item.reserve(items.size());
  {
    std::unordered_map<std::string, uint32_t> seen;
    for (const auto& item : items) {
      std::string value = AttributeText(item->GetAttributeValue(attribute));
      auto [at, added] = seen.try_emplace(std::move(value), static_cast<uint32_t>(keys.size()));
      if (added) keys.push_back(text::LocaleSortKey(text::FoldCase(at->first)));
      of_item.push_back(at->second);
    }
  }
  return RanksByBytes(std::move(keys), std::move(of_item));
}

TScannerFeatures TScannerLocal::SupportedFeatures() {
  using F = TScannerFeature;
  // Symbolic links are never followed nor grouped on Linux, so skipping them is
  // not an option the user needs.
  return TScannerFeatures{F::sfSkipSysAppFolders,
                          F::sfSkipSysFiles,
                          F::sfSkipTemporary,
                          F::sfSkipZero,
                          F::sfSkipCompressed,
                          F::sfSkipJunctionPoints,
                          F::sfSkipHardLinks,
                          F::sfSkipRecycler,
                          F::sfIncludeFileName,
                          F::sfIncludeExtension,
                          F::sfIncludeSubdirs,
                          F::sfIncludeHidden,
                          F::sfRemoveEmptyFolders,
                          F::sfDirectPathInput,
                          F::sfLocalFileSystem,
                          F::sfViewFileProperties,
                          F::sfViewFile,
                          F::sfViewFileWith,
                          F::sfViewFileLocation,
                          F::sfViewTrash,
                          F::sfFileMask,
                          F::sfPreview,
                          F::sfKeepFolderStructure,
                          F::sfWizard};
}

std::vector<TSupportedAttribute> TScannerLocal::SupportedAttributes() {
  using A = TSupportedAttribute;
  return {A::atName, A::atPath, A::atSize, A::atGroup, A::atModified};
}

IFolderPtr TScannerLocal::GetFolderByName(const std::string& name) {
  return std::make_shared<TLocalFolder>(name);
}

// The file is shown by its full storage path; how is the front end's business.
void TScannerLocal::ShowPreview(const IFileInfoPtr& file, IPreviewTarget* target) {
  if (!target) return;
  if (file) {
    target->ShowFilePreview(file->GetFullName());
  } else {
    target->ClearFilePreview();
  }
}

void TScannerLocal::ClearPreview(IPreviewTarget* target) {
  if (target) target->ClearFilePreview();
}

}  // namespace nrv
