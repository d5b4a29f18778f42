/*
 * Builds the step-2 page from code: the notice to go back to step 1, a progress block (ring with
 * percentage and stage text on top, then a busy mark and the remaining time), a row of three
 * figures with captions, the empty-result texts and a row of action links. The window drives it:
 * SetVisibility picks what shows, DrawPie, SetStage, SetRemaining and ShowSummary fill the
 * figures, and ProgressBlock and ReturnProgressBlock lend the progress block to another page and
 * take it back. RetranslateUi rewrites every text from its English source and remembered state
 * (stage_, the two counts), so it can run at any time. FitNotice sizes the notice's font from the
 * page's width after each resize, language change or visibility change that shows the notice.
 */
#include "ui/scan/step2_page.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "services/code_utils.h"
#include "ui/progress_texts.h"
#include "ui/ui_text.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/progress_ring.h"

namespace nrv::ui {

namespace {

// Point size FitNotice tries first before it shrinks the notice.
constexpr double kNoticeStartSize = 64;

// Each label gets its object name, so the page's styling and the window can refer to it by name.
QLabel* MakeLabel(QWidget* parent, const char* name, Qt::Alignment align = Qt::AlignCenter) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(align);
  return label;
}

// A flat push button with a pointing cursor and the dynamic "link" property, so it draws and
// behaves like a text link.
QPushButton* MakeLink(QWidget* parent, const char* name) {
  auto* link = new QPushButton(parent);
  link->setObjectName(name);
  link->setProperty("link", true);
  link->setCursor(Qt::PointingHandCursor);
  link->setFlat(true);
  return link;
}

// A 1 by 22 pixel frame marked with the "divider" property, standing between two action links.
QFrame* MakeDivider(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(name);
  line->setProperty("divider", true);
  line->setFixedSize(1, 22);
  return line;
}

}  // namespace

// Widgets are created before the layouts that hold them; the layout order decides what stacks
// where: notice, progress block, figures, empty-result text, actions, and the note at the bottom
// below the larger stretch.
TStep2Page::TStep2Page(QWidget* parent) : QWidget(parent) {
  setObjectName("rectStep2");
  setAttribute(Qt::WA_StyledBackground);

  lbPleaseReturn = MakeLabel(this, "lbPleaseReturn");
  lbToStartScan = MakeLabel(this, "lbToStartScan");
  // The notice's font follows the page's width, so its text must not hold the
  // page (and the window) at the width of its first, largest font.
  lbPleaseReturn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbToStartScan->setWordWrap(true);

  ltProgress = new QWidget(this);
  ltProgress->setObjectName("ltProgress");
  // Zero margins so that the block measures only its content, both here and while it is lent to
  // another page.
  auto* progressColumn = new QVBoxLayout(ltProgress);
  progressColumn->setContentsMargins(0, 0, 0, 0);
  progressColumn->setSpacing(10);
  // The ring and the column of texts share grid cell (0, 0), so the percentage and stage text are
  // drawn over the ring's centre; the 170-pixel texts fit inside the 230-pixel ring.
  auto* ringCell = new QGridLayout;
  ProgressPie = new TProgressRing(ltProgress);
  ProgressPie->setFixedSize(230, 230);
  ringCell->addWidget(ProgressPie, 0, 0, Qt::AlignCenter);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  txtProgress = MakeLabel(ltProgress, "txtProgress");
  txtProgressInfo = MakeLabel(ltProgress, "txtProgressInfo");
  // Fixed widths: a new figure never waits for the layout to make room.
  txtProgress->setFixedWidth(170);
  txtProgressInfo->setFixedWidth(170);
  txtProgressInfo->setWordWrap(true);
  // The stretches above and below keep the two texts centred vertically in the ring.
  middle->addStretch();
  middle->addWidget(txtProgress);
  middle->addWidget(txtProgressInfo);
  middle->addStretch();
  ringCell->addLayout(middle, 0, 0, Qt::AlignCenter);
  progressColumn->addLayout(ringCell);
  auto* remainingRow = new QHBoxLayout;
  remainingRow->setSpacing(8);
  busy_ = new TBusyIndicator(ltProgress);
  lbRemaining = MakeLabel(ltProgress, "lbRemaining", Qt::AlignRight | Qt::AlignVCenter);
  txtRemaining = MakeLabel(ltProgress, "txtRemaining", Qt::AlignLeft | Qt::AlignVCenter);
  remainingRow->addStretch();
  remainingRow->addWidget(busy_);
  remainingRow->addWidget(lbRemaining);
  remainingRow->addWidget(txtRemaining);
  remainingRow->addStretch();
  progressColumn->addLayout(remainingRow);

  ltScanStats = new QWidget(this);
  ltScanStats->setObjectName("ltScanStats");
  auto* stats = new QHBoxLayout(ltScanStats);
  stats->setContentsMargins(0, 0, 0, 0);
  stats->setSpacing(24);
  stats->addStretch();
  stats->addWidget(
      MakeFigure(txtFilesScanned, lbFilesScannedCaption, "txtFilesScanned", "lbFilesScanned"));
  stats->addWidget(MakeFigure(txtDuplicatesFound, lbDuplicatesFoundCaption, "txtDuplicatesFound",
                              "lbDuplicatesFound"));
  // MakeFigure's first layout item is the row holding the value; the unit label goes in at index
  // 2, after the leading stretch (0) and the value (1) and before the trailing stretch, so it sits
  // right beside the figure.
  QWidget* space = MakeFigure(txtSpaceUsed, lbSpaceUsedCaption, "txtSpaceUsed", "lbSpaceUsed");
  // The unit stands beside the figure, on its base line.
  auto* spaceRow = static_cast<QHBoxLayout*>(space->layout()->itemAt(0)->layout());
  txtUnit = MakeLabel(space, "txtUnit", Qt::AlignLeft | Qt::AlignBottom);
  spaceRow->insertWidget(2, txtUnit);
  stats->addWidget(space);
  stats->addStretch();

  ltActions = new QWidget(this);
  ltActions->setObjectName("ltActions");
  auto* actions = new QHBoxLayout(ltActions);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(18);
  lbAssistant = MakeLink(ltActions, "lbAssistant");
  lnDivL = MakeDivider(ltActions, "lnDivL");
  lbRemoveAllNow = MakeLink(ltActions, "lbRemoveAllNow");
  lnDivR = MakeDivider(ltActions, "lnDivR");
  lbSaveScan = MakeLink(ltActions, "lbSaveScan");
  actions->addStretch();
  // The casts give the initializer list one element type, since the links and dividers are
  // different classes.
  for (QWidget* w : {static_cast<QWidget*>(lbAssistant), static_cast<QWidget*>(lnDivL),
                     static_cast<QWidget*>(lbRemoveAllNow), static_cast<QWidget*>(lnDivR),
                     static_cast<QWidget*>(lbSaveScan)}) {
    actions->addWidget(w, 0, Qt::AlignVCenter);
  }
  actions->addStretch();
  connect(lbAssistant, &QPushButton::clicked, this, &TStep2Page::AssistantClicked);
  connect(lbRemoveAllNow, &QPushButton::clicked, this, &TStep2Page::RemoveAllNowClicked);
  connect(lbSaveScan, &QPushButton::clicked, this, &TStep2Page::SaveScanClicked);

  // Both empty-result texts wrap, so a long translation grows the page in height, not in width.
  lbEmptyResult = MakeLabel(this, "lbEmptyResult");
  lbEmptyResult->setWordWrap(true);
  lbEmptyResultsNote = MakeLabel(this, "lbEmptyResultsNote");
  lbEmptyResultsNote->setWordWrap(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(30, 18, 30, 14);
  column->setSpacing(14);
  column->addStretch(3);
  column->addWidget(lbPleaseReturn);
  column->addWidget(lbToStartScan);
  column->addWidget(ltProgress, 0, Qt::AlignHCenter);
  column->addWidget(ltScanStats);
  column->addSpacing(8);
  column->addWidget(lbEmptyResult);
  column->addWidget(ltActions);
  column->addStretch(4);
  column->addWidget(lbEmptyResultsNote);
  // The layout and the progress block's place in it are kept so that ReturnProgressBlock can put
  // the block back exactly where it was.
  column_ = column;
  progress_index_ = column->indexOf(ltProgress);

  RetranslateUi();
  // The start state: no scan running, no results, none performed, assistant offered, which shows
  // only the notice.
  SetVisibility(false, true, false, true);
}

// Builds one figure: a value label "0" centred between stretches in a row, with its caption below,
// both passed back through the reference parameters. The row must stay the block's first item,
// since the constructor finds it with itemAt(0) to add the unit.
QWidget* TStep2Page::MakeFigure(QLabel*& value, QLabel*& caption, const char* value_name,
                                const char* caption_name) {
  auto* block = new QWidget(this);
  block->setProperty("figure", true);
  auto* col = new QVBoxLayout(block);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  value = MakeLabel(block, value_name);
  value->setText("0");
  row->addStretch();
  row->addWidget(value);
  row->addStretch();
  col->addLayout(row);
  caption = MakeLabel(block, caption_name);
  caption->setProperty("caption", true);
  col->addWidget(caption);
  block->setMinimumWidth(160);
  return block;
}

// The cases, tried in order: running shows the progress block only; not performed and empty shows
// the notice; performed shows the figures plus either the action links (results present) or the
// empty-result texts (no results). Performed but empty with a scan not running, for example, shows
// figures and "No duplicate files were found."
void TStep2Page::SetVisibility(bool running, bool empty, bool performed, bool assistant) {
  lbPleaseReturn->setVisible(empty && !performed && !running);
  // isVisibleTo(this) reads the flag just set even while the page itself is hidden, where
  // isVisible would report false.
  lbToStartScan->setVisible(lbPleaseReturn->isVisibleTo(this));
  ltActions->setVisible(!empty && performed && !running);
  ltScanStats->setVisible(performed && !running);
  lbEmptyResult->setVisible(empty && performed && !running);
  lbEmptyResultsNote->setVisible(lbEmptyResult->isVisibleTo(this));
  ltProgress->setVisible(running);
  lbAssistant->setVisible(assistant);
  // The left divider goes with the assistant link, so hiding the link leaves no divider at the
  // row's start.
  lnDivL->setVisible(assistant);
  RetranslateUi();
  if (lbPleaseReturn->isVisibleTo(this)) FitNotice();
  // The page may be left before its layout runs again (step 3 follows the end
  // of a scan at once): the window's layout must not keep measuring it with
  // the progress ring it no longer shows.
  updateGeometry();
}

// Nothing to do when the block was never lent. Otherwise it is hidden first and inserted into the
// column at its remembered index, which gives it this page as parent again; a later SetVisibility
// with running true shows it.
void TStep2Page::ReturnProgressBlock() {
  if (ltProgress->parentWidget() == this) return;
  ltProgress->hide();
  column_->insertWidget(progress_index_, ltProgress, 0, Qt::AlignHCenter);
}

// The shown number and the ring's fill are separate values, so the caller decides how the text
// rounds.
void TStep2Page::DrawPie(int whole_percent, float percent) {
  txtProgress->setText(QString::number(whole_percent) + "%");
  ProgressPie->SetPercent(percent);
}

// The English source is kept, so RetranslateUi can rewrite the stage text after a language change.
void TStep2Page::SetStage(const char* english) {
  stage_ = english;
  txtProgressInfo->setText(Tx(english));
}

void TStep2Page::ClearStage() {
  stage_ = nullptr;
  txtProgressInfo->clear();
}

// Reads the label, not stage_, so it answers by what the page currently shows.
bool TStep2Page::HasStage() const {
  return !txtProgressInfo->text().isEmpty();
}

// An empty text clears the caption too, so "Time remaining:" never stands without a value.
void TStep2Page::SetRemaining(const QString& text) {
  txtRemaining->setText(text);
  lbRemaining->setText(text.isEmpty() ? QString() : Tx("Time remaining:"));
}

void TStep2Page::ShowSummary(const TScanProgressInfo& progress) {
  txtFilesScanned->setText(FormatCount(progress.TotalFiles));
  txtDuplicatesFound->setText(FormatCount(progress.DuplicateFiles));
  // The starting value 3 goes to FormatSize, which sets the unit index it used through the
  // reference.
  int unit = 3;  // the formatter picks the unit
  txtSpaceUsed->setText(
      QString::fromStdString(FormatSize(progress.DuplicatesSize, unit)).trimmed());
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  // The clamp keeps the index within the four-entry table; an index of 2, for example, shows "MB".
  txtUnit->setText(kUnits[std::clamp(unit, 0, 3)]);
  // The counts are kept so that RetranslateUi picks the caption's form: 1 gives "File Scanned", 0
  // or 2 gives "Files Scanned".
  files_scanned_ = progress.TotalFiles;
  duplicates_found_ = progress.DuplicateFiles;
  RetranslateUi();
  // The figures' widths have just changed, so the row is laid out again.
  ltScanStats->layout()->invalidate();
}

void TStep2Page::RetranslateUi() {
  lbPleaseReturn->setText(Tx("PLEASE RETURN TO STEP 1"));
  lbToStartScan->setText(Tx("TO START YOUR SCAN FOR DUPLICATE FILES"));
  lbFilesScannedCaption->setText(Tx(files_scanned_ == 1 ? "File Scanned" : "Files Scanned"));
  lbDuplicatesFoundCaption->setText(
      Tx(duplicates_found_ == 1 ? "Duplicate Found" : "Duplicates Found"));
  lbSpaceUsedCaption->setText(Tx("Space Used"));
  lbAssistant->setText(Tx("Open Assistant"));
  lbRemoveAllNow->setText(Tx("Remove All Now"));
  lbSaveScan->setText(Tx("Save Scan"));
  lbEmptyResult->setText(Tx("No duplicate files were found."));
  lbEmptyResultsNote->setText(
      Tx("NOTE: Adjusting application settings may improve scan results.") + "\n" +
      Tx("Click on the \"Go Back\" button, add more folders to the scan and start again."));
  // The stage and the remaining-time caption are rewritten only when they are in use, so a cleared
  // stage or time stays empty.
  if (stage_) txtProgressInfo->setText(Tx(stage_));
  if (!txtRemaining->text().isEmpty()) lbRemaining->setText(Tx("Time remaining:"));
  ProgressPie->setAccessibleName(Tx("Scan progress"));
  busy_->setAccessibleName(Tx("Working"));
}

// The loop ends at the first size whose text fits room or once the size is 8 points or less, so it
// takes at most 112 half-point steps. For example, with the page 700 pixels wide, room is 640, and
// a text 900 pixels wide at 64 points keeps shrinking until it measures 640 or less.
void TStep2Page::FitNotice() {
  // The notice starts large and shrinks in half points until it fits the page.
  QFont font = lbPleaseReturn->font();
  font.setBold(true);
  const int room = width() - 60;
  double size = kNoticeStartSize;
  font.setPointSizeF(size);
  while (size > 8 && QFontMetrics(font).horizontalAdvance(lbPleaseReturn->text()) > room) {
    size -= 0.5;
    font.setPointSizeF(size);
  }
  lbPleaseReturn->setFont(font);
}

// The notice is fitted again after its text changes, since a translation of a different length
// needs a different font size.
void TStep2Page::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    RetranslateUi();
    FitNotice();
  }
  QWidget::changeEvent(event);
}

// The base handler runs first, so FitNotice reads the new width.
void TStep2Page::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitNotice();
}

}  // namespace nrv::ui
