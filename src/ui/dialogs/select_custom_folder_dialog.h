#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace nrv::ui {

// The folder of the selection rule "Keep all files in custom folder": one of
// the folders of the current results, with or without its subfolders.
class TfmSelectCustomFolder : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSelectCustomFolder(QWidget* parent = nullptr);

  // Fills the list with these folders (paths as the engine gives them, bytes
  // kept exactly) and chooses the first.
  void InitFolderList(const std::vector<std::string>& folders);
  // The chosen folder exactly as passed in; empty when none.
  std::string SelectedFolder() const;
  // Chooses the entry equal to `folder` (an exact match first, else one that
  // differs only in letter case); no change when there is none.
  void SetSelectedFolder(const std::string& folder);
  bool IncludeSubfolder() const;

  QComboBox* cbFolderList;
  QCheckBox* chkSubfoldes;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RetranslateUi();

  // The folders in the order of the drop-down's entries, as passed in.
  std::vector<std::string> FOriginalFolderList;
  QWidget* bar_;
};

}  // namespace nrv::ui
