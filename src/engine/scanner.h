#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action_safety.h"
#include "engine/file_info.h"
#include "engine/folder.h"
#include "engine/scan_enums.h"
#include "engine/scan_records.h"
#include "engine/space_estimate.h"

namespace nrv {

class TGroup;
class TScanEngine;
using TGroupPtr = std::shared_ptr<TGroup>;

// Where a front end wants a preview drawn. The core only hands it a path or
// asks it to clear; the window layer provides the concrete target and decides
// how a file is shown.
class IPreviewTarget {
 public:
  virtual ~IPreviewTarget() = default;
  // Shows the best preview the front end can make of the file at `path` (a
  // byte string as the file system gives it).
  virtual void ShowFilePreview(const std::string& path) = 0;
  // Ends any preview and leaves the target blank.
  virtual void ClearFilePreview() = 0;
};

// The contract of one scan mode.
class IScanner {
 public:
  virtual ~IScanner() = default;

  virtual bool ExactMatch() = 0;
  virtual std::vector<IFolderPtr> ConvertFolder(const IFolderPtr& folder) = 0;
  virtual TSettingsInfo GetSettingsInfo() = 0;
  virtual bool SupportsDragDrop() = 0;
  virtual bool SupportsUndo() = 0;
  virtual bool SupportsMove() = 0;
  virtual bool SupportsRename() = 0;
  virtual bool SupportsTrash() = 0;
  virtual bool SupportsDelete() = 0;
  virtual bool SupportsLink() = 0;
  // Dropped data arrives as a list of paths.
  virtual bool CheckValidDragDropData(const std::vector<std::string>& data) = 0;
  virtual bool FolderExists(const IFolderPtr& folder) = 0;
  virtual bool IsAppFolder(const IFolderPtr& folder) = 0;
  virtual bool IsSysFolder(const IFolderPtr& folder) = 0;
  virtual bool IsSysFile(const IFileInfoPtr& file) = 0;
  virtual bool IsTempFile(const IFileInfoPtr& file) = 0;
  virtual bool IsJunctionPoint(const IFolderPtr& folder) = 0;
  virtual bool IsTempFolder(const IFolderPtr& folder) = 0;
  virtual bool IsTrashFolder(const IFolderPtr& folder) = 0;
  virtual bool IsHidden(const IFolderPtr& folder) = 0;
  virtual bool IsHidden(const IFileInfoPtr& file) = 0;
  virtual bool IsSymbolicLink(const IFolderPtr& folder) = 0;
  virtual bool IsSymbolicLink(const IFileInfoPtr& file) = 0;
  virtual bool IsCompressed(const IFileInfoPtr& file) = 0;
  virtual bool IsHardLink(const IFileInfoPtr& file) = 0;
  virtual IFolderPtr GetFolder(const std::string& folder_name) = 0;
  virtual std::vector<IFolderPtr> GetFolders(const IFolderPtr& folder) = 0;
  // 0: the two items are duplicates; otherwise a consistent order.
  virtual int CompareFiles(IFileInfo& left, IFileInfo& right) = 0;
  virtual int CompareAttributes(const IFileInfoPtr& left, const IFileInfoPtr& right,
                                TSupportedAttribute attribute) = 0;
  virtual TScannerFeatures SupportedFeatures() = 0;
  virtual std::vector<TSupportedAttribute> SupportedAttributes() = 0;
  virtual bool MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                        bool keep_folder_structure) = 0;
  virtual bool DeleteFile(const IFileInfoPtr& file, bool permanently) = 0;
  virtual bool UnDeleteFile(const IFileInfoPtr& file, bool permanently) = 0;
  virtual bool PutBack(const IFileInfoPtr& file) = 0;
  virtual bool LinkToOriginal(const IFileInfoPtr& file) = 0;
  virtual bool Unlink(const IFileInfoPtr& file) = 0;
  virtual bool Rename(const IFileInfoPtr& file, const std::string& new_name) = 0;
  virtual bool RestoreName(const IFileInfoPtr& file) = 0;
  virtual IFolderPtr GetFolderByName(const std::string& name) = 0;
  virtual IFolderPtr SelectFolder() = 0;
  virtual TProgressMethod ProgressMethod() = 0;
  virtual bool ScanExcludedFolders() = 0;
  virtual void Initialize() = 0;
  // The walk is over, or was stopped: whatever the scanner ran beside it to
  // walk faster ends, and holds no folder open.
  virtual void FinishWalk() {}
  virtual void SelectFolders(std::vector<IFolderPtr>& folders) = 0;
  virtual void ScanFolder(const IFolderPtr& folder) = 0;
  virtual void ShowPreview(const IFileInfoPtr& file, IPreviewTarget* target) = 0;
  virtual void ShowProperties(const IFileInfoPtr& file) = 0;
  virtual void ShowFile(const IFileInfoPtr& file) = 0;
  virtual void ShowFileWith(const IFileInfoPtr& file) = 0;
  virtual void ShowFileLocation(const IFileInfoPtr& file) = 0;
  virtual void ShowTrashFolder(const IFileInfoPtr& file) = 0;
  virtual void ClearPreview(IPreviewTarget* target) = 0;
  // Ranks, one per item, in CompareAttributes' order for `attribute` (equal
  // values share a rank), so that a long list sorts by numbers without
  // comparing items pairwise or holding a text per item; empty when the
  // scanner has none for the attribute.
  virtual std::vector<uint32_t> AttributeSortRanks(const std::vector<IFileInfoPtr>& items,
                                                   TSupportedAttribute attribute) {
    (void)items;
    (void)attribute;
    return {};
  }
  virtual void ProcessGroups(std::vector<TGroupPtr>& groups, std::vector<IFileInfoPtr>& files,
                             TScanProgressInfo& progress) = 0;

  // The check an action makes before it deletes, trashes or replaces the item
  // (see action_safety.h). A scanner that cannot tell refuses: its items are
  // never removed.
  virtual TRemovalCheck CheckRemoval(const IFileInfoPtr& /*item*/,
                                     const TRemovalOptions& /*options*/) {
    return {};
  }
  // Deletes, trashes (kind raDeletePermanently, raMoveToTrash), replaces by a
  // link (raReplaceWithLink, raReplaceWithHardLink) or shares the kept copy's
  // data with (raShareData) the item, after the removal check, acting on the
  // very file that passed it. The default checks, then runs the operation; it
  // knows only delete, trash and symbolic link.
  virtual TRemovalOutcome RemoveChecked(const IFileInfoPtr& item, TResolveAction kind,
                                        const TRemovalOptions& options);
  // Why the last MoveFile, Rename or undo operation that failed did, in words
  // for the user; empty when the scanner cannot tell.
  virtual std::string LastFailure() { return {}; }
  // Replaces the item by a link to `kept`, the copy its removal check found.
  virtual bool LinkToCopy(const IFileInfoPtr& file, const IFileInfoPtr& /*kept*/) {
    return LinkToOriginal(file);
  }
  // Whether the scanner can make a member another name of the kept copy's file
  // (raReplaceWithHardLink), or make it share the kept copy's data blocks
  // (raShareData), through RemoveChecked.
  virtual bool SupportsHardLink() { return false; }
  virtual bool SupportsShareData() { return false; }
  // What raReplaceWithHardLink or raShareData would free on `members` (the
  // checked ones), by the file system's own block usage.
  virtual TSpaceEstimate EstimateSpaceFreed(const std::vector<IFileInfoPtr>& /*members*/,
                                            TResolveAction /*action*/) {
    return {};
  }
  // Marks the members of a new group that already hold their data together with
  // an earlier member (SetDataLink). Runs on the scan thread once per group.
  virtual void MarkDataLinks(TGroup& /*group*/) {}
  // Whether the undo of a permanent delete can bring back exactly the content
  // that was deleted: it needs a digest of that content, from the scan or from
  // the comparison before deleting (`contents_verified`).
  virtual bool CanUndoPermanentDelete(bool /*contents_verified*/) { return false; }
  // Why a scan with this configuration must not start, in words for the user;
  // empty when it may.
  virtual std::string ScanConfigProblem(const TScanConfig& /*config*/) { return {}; }
};

using IScannerPtr = std::shared_ptr<IScanner>;
// A scanner class: makes a new instance of one scan mode's scanner, serving the
// given engine (items found are handed to that engine).
using TScannerClass = std::function<IScannerPtr(TScanEngine&)>;

}  // namespace nrv
