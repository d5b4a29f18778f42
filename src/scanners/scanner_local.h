#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine/action_journal.h"
#include "engine/scanner.h"
#include "scanners/file_steps.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"
#include "scanners/walk_ahead.h"

namespace nrv {

class TScanEngine;

// The base of every scanner that works on files of the local and network file
// systems: folders, the walk, the path tests and the attribute order. The
// duplicate order and the item kind come from the subclasses.
class TScannerLocal : public IScanner {
 public:
  explicit TScannerLocal(TScanEngine& engine) : engine_(engine) {}

  bool ExactMatch() override { return true; }
  std::vector<IFolderPtr> ConvertFolder(const IFolderPtr& folder) override;
  TSettingsInfo GetSettingsInfo() override;
  bool SupportsDragDrop() override { return true; }
  bool SupportsUndo() override { return true; }
  bool SupportsMove() override { return true; }
  bool SupportsRename() override { return true; }
  bool SupportsTrash() override { return true; }
  bool SupportsDelete() override { return true; }
  bool SupportsLink() override { return true; }
  bool SupportsHardLink() override { return true; }
  bool SupportsShareData() override { return true; }
  TSpaceEstimate EstimateSpaceFreed(const std::vector<IFileInfoPtr>& members,
                                    TResolveAction action) override;
  void MarkDataLinks(TGroup& group) override;
  bool CheckValidDragDropData(const std::vector<std::string>& data) override;
  bool FolderExists(const IFolderPtr& folder) override;
  bool IsAppFolder(const IFolderPtr& folder) override;
  bool IsSysFolder(const IFolderPtr& folder) override;
  bool IsSysFile(const IFileInfoPtr& file) override;
  bool IsTempFile(const IFileInfoPtr& file) override;
  bool IsJunctionPoint(const IFolderPtr& folder) override;
  bool IsTempFolder(const IFolderPtr& folder) override;
  bool IsTrashFolder(const IFolderPtr& folder) override;
  bool IsHidden(const IFolderPtr& folder) override;
  bool IsHidden(const IFileInfoPtr& file) override;
  bool IsSymbolicLink(const IFolderPtr& folder) override;
  bool IsSymbolicLink(const IFileInfoPtr& file) override;
  bool IsCompressed(const IFileInfoPtr& file) override;
  bool IsHardLink(const IFileInfoPtr& file) override;
  IFolderPtr GetFolder(const std::string& folder_name) override;
  std::vector<IFolderPtr> GetFolders(const IFolderPtr& folder) override;
  int CompareAttributes(const IFileInfoPtr& left, const IFileInfoPtr& right,
                        TSupportedAttribute attribute) override;
  TScannerFeatures SupportedFeatures() override;
  std::vector<TSupportedAttribute> SupportedAttributes() override;
  bool MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                bool keep_folder_structure) override;
  bool DeleteFile(const IFileInfoPtr& file, bool permanently) override;
  bool UnDeleteFile(const IFileInfoPtr& file, bool permanently) override;
  bool PutBack(const IFileInfoPtr& file) override;
  // Links to the group's kept copy (KeptCopyOf).
  bool LinkToOriginal(const IFileInfoPtr& file) override;
  // Links to `kept` when it is a local file that is not the item itself.
  bool LinkToCopy(const IFileInfoPtr& file, const IFileInfoPtr& kept) override;
  bool Unlink(const IFileInfoPtr& file) override;
  bool Rename(const IFileInfoPtr& file, const std::string& new_name) override;
  bool RestoreName(const IFileInfoPtr& file) override;
  IFolderPtr GetFolderByName(const std::string& name) override;
  // The desktop's folder picker (none without a desktop: no folder).
  IFolderPtr SelectFolder() override;
  TProgressMethod ProgressMethod() override { return TProgressMethod::spmDataSize; }
  bool ScanExcludedFolders() override { return false; }
  void Initialize() override;
  void FinishWalk() override { walk_ahead_.Stop(); }
  // The folders passed in, followed by those the user picks.
  void SelectFolders(std::vector<IFolderPtr>& folders) override;
  void ScanFolder(const IFolderPtr& folder) override;
  std::vector<uint32_t> AttributeSortRanks(const std::vector<IFileInfoPtr>& items,
                                           TSupportedAttribute attribute) override;
  void ShowPreview(const IFileInfoPtr& file, IPreviewTarget* target) override;
  void ClearPreview(IPreviewTarget* target) override;
  // The shell operations on a local item, through the desktop's services.
  void ShowProperties(const IFileInfoPtr& file) override;
  void ShowFile(const IFileInfoPtr& file) override;
  void ShowFileWith(const IFileInfoPtr& file) override;
  void ShowFileLocation(const IFileInfoPtr& file) override;
  void ShowTrashFolder(const IFileInfoPtr& file) override;
  void ProcessGroups(std::vector<TGroupPtr>&, std::vector<IFileInfoPtr>&,
                     TScanProgressInfo&) override {}
  TRemovalCheck CheckRemoval(const IFileInfoPtr& item, const TRemovalOptions& options) override;
  // Takes the item under a private name first and checks it there (file_steps.h).
  TRemovalOutcome RemoveChecked(const IFileInfoPtr& item, TResolveAction kind,
                                const TRemovalOptions& options) override;
  std::string LastFailure() override { return last_failure_; }
  // A content mode knows the digest of what it deletes (from the scan, or by
  // reading the file before deleting it); the name mode only when the contents
  // were compared before deleting.
  bool CanUndoPermanentDelete(bool contents_verified) override {
    return ExactMatch() || contents_verified;
  }

 protected:
  // The item kind of the subclass.
  virtual IFileInfoPtr CreateFileItem(const TLocalFolderPtr& folder,
                                      const TLocalEntryInfo& entry) = 0;
  virtual bool AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry);
  TScanEngine& engine_;

 private:
  // The copy of the item's group that stays when the item goes: the first member
  // in group order (shown ones first) that is neither the item, nor checked, nor
  // resolved, and that is still the regular file the scan found. None when no
  // member qualifies.
  IFileInfoPtr KeptCopyOf(const IFileInfoPtr& item);
  // Whether the item is still at its path as the scan found it (`st` its lstat);
  // sets the verdict when not.
  static bool CheckStillThere(const TLocalFile& local, struct stat& st, TRemovalCheck& check);
  // The checks against the group's kept copy of the item found at `path` as
  // `st` (its own path, or the private name an action took it to): a kept copy
  // qualifies, it is not the item itself, and (with `read_content`, as the
  // options and the mode ask) their contents are equal.
  TRemovalCheck CheckAgainstKeptCopy(const IFileInfoPtr& item, const std::string& path,
                                     const struct stat& st, const TRemovalOptions& options,
                                     bool read_content);
  // Runs one journalled step on the item (file_steps.h); records the step on
  // the item, and the reason in last_failure_ when it fails.
  TStepResult RunStep(TLocalFile& local, TJournalOp op, const std::string& target,
                      const TClaimVerifier& verify, const TLocalFile* kept = nullptr);
  // Undoes the item's last journalled step; false with last_failure_ set.
  bool UndoItemStep(TLocalFile& local);
  std::string last_failure_;

  // After an action removed the name of `removed` (checked just before): the
  // other members that are names of the same inode follow its new change time
  // when nothing else about them changed, so they still count as unchanged.
  void FollowRemovedName(const TLocalFile& removed);
  // After a hard link gave the kept copy's file one name more: the kept copy
  // and the other members that are names of its inode follow its new change
  // time when nothing else about them changed.
  void FollowLinkedName(const TLocalFile& kept);
  // The item's own change time moved by a step that changed nothing else (two
  // renames, dates put back): it follows when nothing else about it changed.
  static void FollowOwnChangeTime(TLocalFile& local);
  // Whether the file system of `device` can share data between files (asked
  // once per device, on the scan thread).
  bool DeviceMayShareData(dev_t device, int fd);
  std::map<dev_t, bool> share_devices_;

  // Opens the folder for the walk once per scan; false when it must not be walked
  // (a symbolic link, or a folder already walked under another name).
  bool BeginWalk(const TLocalFolderPtr& folder);

  // A file's or folder's identity on the machine: (device, inode). Looked up
  // once per file of the walk, so hashed rather than ordered.
  using TInodeId = std::pair<dev_t, ino_t>;
  struct TInodeIdHash {
    size_t operator()(const TInodeId& id) const noexcept {
      return std::hash<uint64_t>{}((static_cast<uint64_t>(id.second) * 0x9E3779B97F4A7C15ull) ^
                                   static_cast<uint64_t>(id.first));
    }
  };

  std::map<std::string, TLocalFolderPtr> FScanFolders;
  std::unordered_set<TInodeId, TInodeIdHash> walked_;
  // A file with a single name can be met under a second name only where a file
  // is mounted over another one (a bind mount of a file; a folder mounted
  // twice is caught as a folder). These are the files mounted so, from the
  // mount table at the start of the scan; all files count when the table could
  // not be read.
  std::unordered_set<TInodeId, TInodeIdHash> mounted_files_;
  bool track_all_files_ = false;
  // Of those, the ones listed so far in this scan (device, inode).
  std::unordered_set<TInodeId, TInodeIdHash> files_seen_;
  void FindMountedFiles();
  // Lists the folders the walk enters next, on a thread of its own; last, so
  // that it ends first.
  TWalkAhead walk_ahead_;
};

// The local item behind an item reference, or null for another kind.
TLocalFile* AsLocalFile(const IFileInfoPtr& file);
TLocalFolder* AsLocalFolder(const IFolderPtr& folder);

}  // namespace nrv
