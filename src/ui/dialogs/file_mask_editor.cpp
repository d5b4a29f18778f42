/*
 * Edits one mask entry: a mask field and an optional description field, above an OK and Cancel
 * bar. A caller sets MaskType, may call SetTexts and HideDescription, runs exec and, on Accepted,
 * reads edMask and edDescription itself. The only check is in accept(): the mask text goes through
 * ForbiddenCharactersIn for MaskType, and any hit keeps the dialog open behind a warning.
 */
#include "ui/dialogs/file_mask_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"

namespace nrv::ui {

TfmFileMaskEditor::TfmFileMaskEditor(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmFileMaskEditor");
  setWindowTitle(Tx("File Mask Editor"));
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectBody");
  body->setAttribute(Qt::WA_StyledBackground);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 14, 16, 12);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  auto* lbMask = new QLabel(Tx("Mask"), body);
  lbMask->setObjectName("lbMask");
  edMask = new QLineEdit(body);
  edMask->setObjectName("edMask");
  lbMask->setBuddy(edMask);
  lbDescription = new QLabel(Tx("Description"), body);
  lbDescription->setObjectName("lbDescription");
  edDescription = new QLineEdit(body);
  edDescription->setObjectName("edDescription");
  lbDescription->setBuddy(edDescription);
  grid->addWidget(lbMask, 0, 0);
  grid->addWidget(edMask, 0, 1);
  grid->addWidget(lbDescription, 1, 0);
  grid->addWidget(edDescription, 1, 1);
  // Only the edit column takes spare width, so the labels stay as narrow as their text.
  grid->setColumnStretch(1, 1);

  QHBoxLayout* row = nullptr;
  QWidget* buttons = MakeButtonBar(this, row);
  AddOkCancel(this, buttons, row, btnOK, btnCancel);
  column->addWidget(body, 1);
  column->addWidget(buttons);
  setMinimumWidth(361);
}

void TfmFileMaskEditor::SetTexts(const char* caption, const char* ok_text) {
  setWindowTitle(Tx(caption));
  btnOK->setText(Tx(ok_text));
}

void TfmFileMaskEditor::HideDescription() {
  lbDescription->hide();
  edDescription->hide();
}

void TfmFileMaskEditor::accept() {
  const std::string found = ForbiddenCharactersIn(edMask->text().toStdString(), MaskType);
  if (!found.empty()) {
    // Control characters cannot be shown; the visible ones are listed.
    std::string shown;
    // The message lists every visible character forbidden for MaskType, not only those found in
    // the mask; the 32 control characters at the head of that list are skipped.
    for (char c : ForbiddenMaskCharacters(MaskType)) {
      if (static_cast<unsigned char>(c) >= 0x20) shown += c;
    }
    const QString text = Tx("Please remove the following symbols from the mask: ") + " " +
                         QString::fromStdString(shown) + "    ";
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, text.toStdString(), {"OK"}, 1);
    // Returning without QDialog::accept leaves the dialog open with the text as typed, ready for
    // correction.
    return;
  }
  QDialog::accept();
}

}  // namespace nrv::ui
