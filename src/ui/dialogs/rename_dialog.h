#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace nrv::ui {

// How to rename the selected duplicates: a text added before or after each
// name (or after the name of the group's original), with an example that
// follows every keystroke. "Continue" needs a text.
class TfmRename : public QDialog {
  Q_OBJECT
 public:
  explicit TfmRename(QWidget* parent = nullptr);

  QLineEdit* edTextToAdd;
  QLabel* lbExample;
  QRadioButton* rbPrefix;
  QRadioButton* rbSuffix;
  QCheckBox* chkUseOriginalName;
  QPushButton* btnContinue;
  QPushButton* btnCancel;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RetranslateUi();
  void UpdateExample();

  QLabel* lbTextToAdd;
  QWidget* bar_;
};

}  // namespace nrv::ui
