#pragma once
#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/scanner.h"
#include "scanners/mail/maildir_folder.h"
#include "scanners/mail/maildir_mail.h"

namespace nrv {

class TScanEngine;

// Mode 4: duplicate mails in Maildir stores. Folders are Maildir folders (or
// directories above them); items are message files, compared by the mail
// properties the settings select. Removing a mail never deletes it: "delete"
// moves it into its store's trash folder, where a mail program shows it and
// from where undo brings it back, found by its unique name.
class TScannerMaildir : public IScanner {
 public:
  explicit TScannerMaildir(TScanEngine& engine) : engine_(engine) {}

  bool ExactMatch() override { return false; }
  std::vector<IFolderPtr> ConvertFolder(const IFolderPtr& folder) override { return {folder}; }
  TSettingsInfo GetSettingsInfo() override;
  bool SupportsDragDrop() override { return true; }
  bool SupportsUndo() override { return true; }
  bool SupportsMove() override { return true; }
  bool SupportsRename() override { return false; }
  bool SupportsTrash() override { return true; }
  bool SupportsDelete() override { return false; }
  bool SupportsLink() override { return false; }
  // Every dropped entry is a Maildir folder or a directory holding them.
  bool CheckValidDragDropData(const std::vector<std::string>& data) override;
  bool FolderExists(const IFolderPtr& folder) override;
  bool IsAppFolder(const IFolderPtr&) override { return false; }
  // Mail stores have no folders of the kind (sync issues, local failures).
  bool IsSysFolder(const IFolderPtr&) override { return false; }
  bool IsSysFile(const IFileInfoPtr&) override { return false; }
  bool IsTempFile(const IFileInfoPtr&) override { return false; }
  bool IsJunctionPoint(const IFolderPtr&) override { return false; }
  // The drafts folder.
  bool IsTempFolder(const IFolderPtr& folder) override;
  bool IsTrashFolder(const IFolderPtr& folder) override;
  bool IsHidden(const IFolderPtr&) override { return false; }
  bool IsHidden(const IFileInfoPtr&) override { return false; }
  bool IsSymbolicLink(const IFolderPtr&) override { return false; }
  bool IsSymbolicLink(const IFileInfoPtr&) override { return false; }
  bool IsCompressed(const IFileInfoPtr&) override { return false; }
  bool IsHardLink(const IFileInfoPtr&) override { return false; }
  IFolderPtr GetFolder(const std::string& folder_name) override;
  std::vector<IFolderPtr> GetFolders(const IFolderPtr& folder) override;
  int CompareFiles(IFileInfo& left, IFileInfo& right) override;
  int CompareAttributes(const IFileInfoPtr& left, const IFileInfoPtr& right,
                        TSupportedAttribute attribute) override;
  TScannerFeatures SupportedFeatures() override;
  std::vector<TSupportedAttribute> SupportedAttributes() override;
  // Into the destination folder's cur/, keeping the file name (unique name and
  // flags); the folder structure is not kept.
  bool MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                bool keep_folder_structure) override;
  // Into the store's trash folder (maildir::FindTrashFolder), also when
  // `permanently` is asked; refused when the store has none.
  bool DeleteFile(const IFileInfoPtr& file, bool permanently) override;
  // Finds the mail in the trash folder by its unique name and moves it back.
  bool UnDeleteFile(const IFileInfoPtr& file, bool permanently) override;
  bool PutBack(const IFileInfoPtr& file) override;
  bool LinkToOriginal(const IFileInfoPtr&) override { return false; }
  bool Unlink(const IFileInfoPtr&) override { return false; }
  bool Rename(const IFileInfoPtr&, const std::string&) override { return false; }
  bool RestoreName(const IFileInfoPtr&) override { return false; }
  IFolderPtr GetFolderByName(const std::string& name) override;
  // The destination of a move: a Maildir folder the user picks, starting at
  // the first store found in the usual places; anything else is refused with
  // a message.
  IFolderPtr SelectFolder() override;
  TProgressMethod ProgressMethod() override { return TProgressMethod::spmScanCount; }
  bool ScanExcludedFolders() override { return false; }
  void Initialize() override;
  // Adds the folders the user picks that are Maildir folders or hold them,
  // leaving out those listed already; the others are refused with a message.
  void SelectFolders(std::vector<IFolderPtr>& folders) override;
  void ScanFolder(const IFolderPtr& folder) override;
  void ShowPreview(const IFileInfoPtr&, IPreviewTarget*) override {}
  void ShowProperties(const IFileInfoPtr&) override {}
  // The message file, where it is now, with the desktop's program for mail.
  void ShowFile(const IFileInfoPtr& file) override;
  void ShowFileWith(const IFileInfoPtr& file) override;
  // The file manager with the message file selected in its folder.
  void ShowFileLocation(const IFileInfoPtr& file) override;
  // The trash folder of the mail's store (of the first scanned folder's store
  // without a mail); the store itself when it has no trash folder.
  void ShowTrashFolder(const IFileInfoPtr& file) override;
  void ClearPreview(IPreviewTarget* target) override;
  void ProcessGroups(std::vector<TGroupPtr>&, std::vector<IFileInfoPtr>&,
                     TScanProgressInfo&) override {}
  // The mail is still in its folder (found again by unique name if a program
  // renamed or moved it within the folder) and unchanged, and its group keeps
  // another mail that is still there and is not the same file.
  TRemovalCheck CheckRemoval(const IFileInfoPtr& item, const TRemovalOptions& options) override;
  // Nothing is ever deleted for good: the trash folder keeps it.
  bool CanUndoPermanentDelete(bool) override { return true; }
  std::string ScanConfigProblem(const TScanConfig& config) override;
  std::string LastFailure() override { return last_failure_; }

 private:
  // Moves the mail from where it is now back into the folder the scan found it in.
  bool MoveBack(TMaildirMail& mail, const char* from_what);
  // The first member of the mail's group, other than it, that stays, is still
  // in its folder and not in a trash folder; null when there is none.
  IFileInfoPtr KeptCopyOf(const IFileInfoPtr& item);
  // The innermost folder of the scan's list that holds `folder`; empty when none
  // does. It bounds the mail's store (see maildir::StoreRootOf).
  std::string TopFolderOf(const std::string& folder) const;
  // Shows the user why the picked folders were refused; logs each.
  static void RefuseFolders(const std::vector<std::pair<std::string, std::string>>& refused);

  TScanEngine& engine_;
  std::map<std::string, IFolderPtr> FScanFolders;
  // Folders listed in this scan (device, inode): one folder reached under two
  // paths must not offer its mails as their own duplicates.
  std::set<std::pair<dev_t, ino_t>> listed_;
  // Why the last move into a folder or the trash folder failed.
  std::string last_failure_;
};

}  // namespace nrv
