/*
 * Asks how the selected files should be deleted. Two side-by-side columns, trash or permanent,
 * each hold a picture, a radio button and notes. A `QButtonGroup` makes the two radios one choice,
 * and "Yes" is enabled only once one of them is checked. The constructor reads the scan engine's
 * capabilities, selection and scan mode once, then fills the texts and fixes the size.
 * `ConfirmDelete` runs the dialog modally, and `Answer` turns the `exec` result and the checked
 * radio into a `TConfirmDeleteResult`.
 */
#include "ui/dialogs/delete_selected_dialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/scan_engine.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// This is the client area; `FixClientSize` adds the header bar and the frame line, and grows the
// height when wrapped texts need more.
constexpr QSize kClientSize(478, 346);
constexpr int kPictureSize = 72;
// When the engine's scan mode equals this value, the selection line speaks of messages instead of
// files.
constexpr int kMailMode = 4;

// Every text here is a centred, wrapping label. Only warnings carry the "warning" property, for
// the style sheet to pick up.
QLabel* MakeText(QWidget* parent, const char* name, bool warning = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  if (warning) label->setProperty("warning", true);
  return label;
}

}  // namespace

TfmDeleteSelected::TfmDeleteSelected(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "fmDeleteSelected");
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectDeleteBody");
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(16, 16, 16, 12);
  bodyColumn->setSpacing(12);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(14);
  // `MakeColumn` creates the radio and hands it back through the reference; the picture is then
  // found by its object name.
  ltRecycle =
      MakeColumn("ltRecycle", ":/images/bin_recycle.svg", "imgRecycle", rbRecycle, "rbRecycle");
  ltDelete = MakeColumn("ltDelete", ":/images/bin_delete.svg", "imgDelete", rbDelete, "rbDelete");
  imgRecycle = ltRecycle->findChild<QLabel*>("imgRecycle");
  imgDelete = ltDelete->findChild<QLabel*>("imgDelete");
  // The trash keeps what it receives: its note is information, not a warning.
  lbRecycleNote = MakeText(ltRecycle, "lbRecycleNote");
  lbDeleteWarning = MakeText(ltDelete, "lbDeleteWarning", true);
  lbNoUndo = MakeText(ltDelete, "lbNoUndo", true);
  lbNoUndo->setProperty("strong", true);
  ltRecycle->layout()->addWidget(lbRecycleNote);
  for (QLabel* l : {lbDeleteWarning, lbNoUndo}) ltDelete->layout()->addWidget(l);
  // The cast holds because `MakeColumn` gives each box a `QVBoxLayout`. The stretch keeps picture,
  // radio and notes at the top of a taller column.
  static_cast<QVBoxLayout*>(ltRecycle->layout())->addStretch();
  static_cast<QVBoxLayout*>(ltDelete->layout())->addStretch();
  columns->addWidget(ltRecycle, 1);
  columns->addWidget(ltDelete, 1);
  bodyColumn->addLayout(columns, 1);
  lbSelection = MakeText(body, "lbSelection");
  lbSelection->setTextFormat(Qt::PlainText);
  bodyColumn->addWidget(lbSelection);
  lbQuestion = MakeText(body, "lbQuestion");
  bodyColumn->addWidget(lbQuestion);
  column->addWidget(body, 1);

  QHBoxLayout* row = nullptr;
  bar_ = MakeButtonBar(this, row);
  btnYes = AddBarButton(bar_, row, "btnYes");
  btnNo = AddBarButton(bar_, row, "btnNo");
  column->addWidget(bar_);
  connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);

  // A method the scanner does not offer cannot be chosen.
  TScanEngine& engine = ScanEngine();
  // Disabling a column also disables its picture and radio, as Qt disables a widget's children
  // with it.
  ltRecycle->setEnabled(engine.SupportsTrash());
  ltDelete->setEnabled(engine.SupportsDelete());
  // The no-undo note shows only when a permanent delete is offered and the engine reports it
  // cannot be undone.
  lbNoUndo->setVisible(engine.SupportsDelete() && !engine.CanUndoPermanentDelete());
  // Count and size are read once, so the text does not follow selection changes while the dialog
  // is open.
  selection_ = engine.GetSelectionInfo();
  messages_ = engine.CurrentScanMode() == kMailMode;
  // One choice, though the two buttons stand in different columns.
  auto* choice = new QButtonGroup(this);
  choice->addButton(rbRecycle);
  choice->addButton(rbDelete);
  for (QRadioButton* rb : {rbRecycle, rbDelete}) {
    connect(rb, &QRadioButton::toggled, this, &TfmDeleteSelected::UpdateYes);
  }
  RetranslateUi();
  // Neither radio starts checked, so "Yes" starts disabled.
  UpdateYes();
  // Sized after `RetranslateUi`, so the wrapped texts are measured in the language shown.
  FixClientSize(this, kClientSize);
}

QWidget* TfmDeleteSelected::MakeColumn(const char* name, const char* picture,
                                       const char* picture_name, QRadioButton*& radio,
                                       const char* radio_name) {
  auto* box = new QWidget(this);
  box->setObjectName(name);
  box->setProperty("choice", true);
  box->setAttribute(Qt::WA_StyledBackground);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(10, 12, 10, 10);
  col->setSpacing(6);
  auto* image = new QLabel(box);
  image->setObjectName(picture_name);
  image->setAlignment(Qt::AlignCenter);
  image->setPixmap(SvgPixmap(picture, {kPictureSize, kPictureSize}, devicePixelRatioF()));
  image->setCursor(Qt::PointingHandCursor);
  image->installEventFilter(this);
  col->addWidget(image);
  radio = new QRadioButton(box);
  radio->setObjectName(radio_name);
  col->addWidget(radio, 0, Qt::AlignHCenter);
  return box;
}

void TfmDeleteSelected::RetranslateUi() {
  setWindowTitle(Tx("Delete Selected"));
  // Every file system can take files into a trash of its own (the home trash
  // or the .Trash folder of the mount), so the choice needs no condition.
  rbRecycle->setText(Tx("Move files to the trash"));
  lbRecycleNote->setText(Tx("Files can be restored from the trash"));
  rbDelete->setText(Tx("Delete files permanently"));
  lbDeleteWarning->setText(Tx("Faster option, deletes files without placing them into the trash"));
  // `TxCount` picks the singular or plural form from the count. The size for "%s" is put in on the
  // next line.
  QString selection = messages_ ? TxCount(selection_.Count, "This concerns %d message (%s).",
                                          "This concerns %d messages (%s).")
                                : TxCount(selection_.Count, "This concerns %d file (%s).",
                                          "This concerns %d files (%s).");
  lbSelection->setText(selection.replace("%s", FormatBytes(selection_.Size)));
  lbNoUndo->setText(Tx("A permanent delete cannot be undone in this scan mode."));
  lbQuestion->setText(Tx("Do you really want to delete the selected files?"));
  btnYes->setText(Tx("Yes"));
  btnNo->setText(Tx("No"));
  // Run after the captions are set, so each button is measured on its translated caption.
  FitBarButtons(bar_);
}

void TfmDeleteSelected::UpdateYes() {
  // The group is exclusive, so both radios are unchecked only before the first choice.
  btnYes->setEnabled(rbRecycle->isChecked() || rbDelete->isChecked());
}

TConfirmDeleteResult TfmDeleteSelected::Answer(int result) const {
  // Any result other than `Accepted`, including the close mark and Escape, cancels. Accepted with
  // no radio checked also falls back to cancel.
  if (result != QDialog::Accepted) return TConfirmDeleteResult::cdrCancel;
  if (rbRecycle->isChecked()) return TConfirmDeleteResult::cdrRecycle;
  if (rbDelete->isChecked()) return TConfirmDeleteResult::cdrDelete;
  return TConfirmDeleteResult::cdrCancel;
}

bool TfmDeleteSelected::eventFilter(QObject* watched, QEvent* event) {
  // A click on a picture chooses its column, when that column can be chosen.
  if (event->type() == QEvent::MouseButtonRelease) {
    // The enabled check keeps a click on the picture of a method the engine does not offer from
    // choosing it.
    if (watched == imgRecycle && rbRecycle->isEnabled()) rbRecycle->setChecked(true);
    if (watched == imgDelete && rbDelete->isEnabled()) rbDelete->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

void TfmDeleteSelected::showEvent(QShowEvent* event) {
  // Centring happens before the base show, so the dialog appears in place.
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

TConfirmDeleteResult TfmDeleteSelected::ConfirmDelete(QWidget* parent) {
  // Without a parent the main window is used, so the dialog stays modal over it.
  TfmDeleteSelected dialog(parent ? parent : MainWindow());
  // `exec` runs first; `Answer` then reads the radios of the closed dialog while it still exists.
  return dialog.Answer(dialog.exec());
}

}  // namespace nrv::ui
