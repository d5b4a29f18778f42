#pragma once
#include <QDialog>

#include "ui/dialogs/file_mask_lists.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace nrv::ui {

// Adds or changes one mask: a mask field and a description field. Closing with
// OK is refused, with a warning, while the mask holds a character that
// MaskType forbids; Cancel and the close box always close.
class TfmFileMaskEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFileMaskEditor(QWidget* parent = nullptr);

  TMaskType MaskType = TMaskType::mtFileMask;

  // The caption and the OK button's text, English (translated here).
  void SetTexts(const char* caption, const char* ok_text);
  // Hides the description row (folder masks have none).
  void HideDescription();

  QLineEdit* edMask;
  QLineEdit* edDescription;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void accept() override;

 private:
  QLabel* lbDescription;
};

}  // namespace nrv::ui
