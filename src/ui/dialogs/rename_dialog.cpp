/*
 * Asks how to rename the selected duplicates: a text to add, whether it goes before or after the
 * name, and whether to rename after the original file. Every change of the text or of the
 * prefix/suffix choice rebuilds the example label and enables Continue only while the text is not
 * empty. done() refuses acceptance with an empty text as a second guard. The constructor sets the
 * texts before the default text, so the example is built from finished widgets.
 */
#include "ui/dialogs/rename_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// The client area FixClientSize gives the dialog.
constexpr QSize kClientSize(500, 139);

}  // namespace

TfmRename::TfmRename(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmRename");
  auto* column = MakeDialogColumn(this);
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(14, 10, 14, 8);
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(4);
  lbTextToAdd = new QLabel(body);
  lbTextToAdd->setObjectName("lbTextToAdd");
  edTextToAdd = new QLineEdit(body);
  edTextToAdd->setObjectName("edTextToAdd");
  lbExample = new QLabel(body);
  lbExample->setObjectName("lbExample");
  // Plain text, so markup characters typed into the field show as typed.
  lbExample->setTextFormat(Qt::PlainText);
  rbPrefix = new QRadioButton(body);
  rbPrefix->setObjectName("rbPrefix");
  rbSuffix = new QRadioButton(body);
  rbSuffix->setObjectName("rbSuffix");
  // The two buttons share a parent and exclude each other, so rbPrefix toggles whenever the choice
  // changes; that is why only rbPrefix is connected below.
  rbPrefix->setChecked(true);
  chkUseOriginalName = new QCheckBox(body);
  chkUseOriginalName->setObjectName("chkUseOriginalName");
  grid->addWidget(lbTextToAdd, 0, 0);
  grid->addWidget(edTextToAdd, 1, 0);
  grid->addWidget(lbExample, 2, 0);
  // The prefix button spans the first two rows, aligned to the bottom, so it sits level with the
  // field and the suffix button with the example.
  grid->addWidget(rbPrefix, 0, 1, 2, 1, Qt::AlignBottom);
  grid->addWidget(rbSuffix, 2, 1);
  grid->addWidget(chkUseOriginalName, 3, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  column->addWidget(body, 1);

  QHBoxLayout* row = nullptr;
  bar_ = MakeButtonBar(this, row);
  btnContinue = AddBarButton(bar_, row, "btnContinue");
  btnCancel = AddBarButton(bar_, row, "btnCancel");
  btnContinue->setDefault(true);
  column->addWidget(bar_);
  connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edTextToAdd, &QLineEdit::textChanged, this, &TfmRename::UpdateExample);
  connect(rbPrefix, &QRadioButton::toggled, this, &TfmRename::UpdateExample);

  RetranslateUi();
  // setText changes the text and so runs UpdateExample through textChanged; the explicit call
  // below sets the example in any case.
  edTextToAdd->setText(Tx("_Duplicate_"));
  UpdateExample();
  FixClientSize(this, kClientSize);
}

void TfmRename::RetranslateUi() {
  setWindowTitle(Tx("Rename"));
  lbTextToAdd->setText(Tx("Text to add:"));
  edTextToAdd->setPlaceholderText(Tx("Please input text here"));
  rbPrefix->setText(Tx("Add as prefix to file name"));
  rbSuffix->setText(Tx("Add as suffix to file name"));
  chkUseOriginalName->setText(Tx("Rename all as the original file"));
  btnContinue->setText(Tx("Continue"));
  btnCancel->setText(Tx("Cancel"));
  FitBarButtons(bar_);
}

void TfmRename::UpdateExample() {
  const QString text = edTextToAdd->text();
  const QString name = Tx("Filename");
  // With "_Duplicate_" as prefix this reads "Example: _Duplicate_Filename.ext"; as suffix,
  // "Example: Filename_Duplicate_.ext".
  lbExample->setText(Tx("Example: ") + (rbSuffix->isChecked() ? name + text : text + name) +
                     ".ext");
  btnContinue->setEnabled(!text.isEmpty());
}

void TfmRename::done(int result) {
  // An accept with an empty text puts the focus back in the field and leaves the dialog open; a
  // reject always passes.
  if (result == QDialog::Accepted && edTextToAdd->text().isEmpty()) {
    edTextToAdd->setFocus(Qt::OtherFocusReason);
    return;
  }
  QDialog::done(result);
}

void TfmRename::showEvent(QShowEvent* event) {
  // Placed before the base show, so the dialog appears already centred.
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

}  // namespace nrv::ui
