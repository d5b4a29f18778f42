#pragma once
#include <QDialog>

#include "engine/folder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nrv::ui {

// Where to move the selected duplicates: a folder typed or picked, and whether
// each keeps its folder structure below it. "Continue" needs a folder that
// exists. The folder and the check box go back to the settings.
class TfmMoveTo : public QDialog {
  Q_OBJECT
 public:
  explicit TfmMoveTo(QWidget* parent = nullptr);
  // Stores the state of "Keep folder structure", whatever the outcome.
  ~TfmMoveTo() override;

  // Shows the dialog modally; the destination, or none when cancelled.
  static IFolderPtr GetDestinationFolder(QWidget* parent = nullptr);

  // The folder the field names when it exists; none otherwise (after saying why).
  IFolderPtr CheckedFolder();

  QLineEdit* edMoveDups;
  QPushButton* btnBrowse;
  QCheckBox* chkKeepFolderStruct;
  QPushButton* btnContinue;
  QPushButton* btnCancel;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Browse();
  void RetranslateUi();

  QLabel* lbPrompt;
  QLabel* lbNote;
  QWidget* bar_;
  bool direct_input_ = false;
  bool local_ = false;
};

}  // namespace nrv::ui
