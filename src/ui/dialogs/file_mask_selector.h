#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "ui/dialogs/file_mask_lists.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace nrv::ui {

// The file-type selector: a check list of named groups of masks. The ticked
// groups' masks become the new mask text of step 1. Outside the music mode
// the list can be edited and is kept in the settings; in the music mode it is
// the fixed list of audio types, and edits last for one showing only.
class TfmFileMask : public QDialog {
  Q_OBJECT
 public:
  // `include`: the include selector (OK needs a ticked group); `music`: the
  // scan mode is the music mode.
  TfmFileMask(QWidget* parent, bool include, bool music);

  // Loads the list (the stored one, or the default) and ticks the groups
  // whose masks occur in `current`.
  void Load(const std::string& current);
  // The masks of the ticked groups, each followed by ";".
  std::string Result() const;
  // Keeps the list in the settings (not in the music mode).
  void Store() const;

  std::vector<std::string> Entries() const;
  QListWidget* List() const { return lbFileMask; }

  QPushButton* btnAddMask;
  QPushButton* btnEdit;
  QPushButton* btnDelete;
  QPushButton* btnSelectAll;
  QPushButton* btnReverse;
  QPushButton* btnUnselectAll;
  QPushButton* btnRestoreDefaults;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  TMaskListKind ListKind() const;
  void SetEntries(const std::vector<std::string>& entries);
  QListWidgetItem* AddEntry(const std::string& entry, bool ticked);
  void OnItemChanged(QListWidgetItem* item);
  void UpdateOk();
  void AddMask();
  void EditMask();
  void DeleteMask();
  void SetAllTicks(int how);  // 0 untick, 1 tick, 2 invert
  void RestoreDefaults();
  void FitRestoreButton();

  bool include_;
  bool music_;
  bool in_rules_ = false;
  QListWidget* lbFileMask;
};

}  // namespace nrv::ui
