#pragma once
#include <QDialog>

#include "engine/scan_records.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace nrv::ui {

// How the user chose to delete the selected duplicates.
enum class TConfirmDeleteResult { cdrCancel = 0, cdrRecycle = 1, cdrDelete = 2 };

// The delete dialog: two columns, into the trash or for good, each with its
// picture, and "Yes" only once one of them is chosen. A method the current
// scanner does not offer cannot be chosen.
class TfmDeleteSelected : public QDialog {
  Q_OBJECT
 public:
  explicit TfmDeleteSelected(QWidget* parent = nullptr);

  // Shows the dialog modally and answers the choice (cdrCancel unless "Yes").
  static TConfirmDeleteResult ConfirmDelete(QWidget* parent = nullptr);
  // The answer of a dialog that has closed with `result`.
  TConfirmDeleteResult Answer(int result) const;

  QRadioButton* rbRecycle;
  QRadioButton* rbDelete;
  QPushButton* btnYes;
  QPushButton* btnNo;
  // Shown when a permanent delete could not be undone.
  QLabel* lbNoUndo;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeColumn(const char* name, const char* picture, const char* picture_name,
                      QRadioButton*& radio, const char* radio_name);
  void RetranslateUi();
  void UpdateYes();

  QWidget* ltRecycle;
  QWidget* ltDelete;
  QLabel* imgRecycle;
  QLabel* imgDelete;
  QLabel* lbRecycleNote;
  QLabel* lbDeleteWarning;
  // How many files the action concerns and the space they take.
  QLabel* lbSelection;
  QLabel* lbQuestion;
  QWidget* bar_;
  TSelectionInfo selection_;
  bool messages_ = false;
};

}  // namespace nrv::ui
