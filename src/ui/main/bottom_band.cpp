#include "ui/main/bottom_band.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <algorithm>

#include "ui/ui_text.h"
#include "ui/widgets/round_button.h"

namespace nrv::ui {

namespace {

constexpr int kBandHeight = 100;
constexpr int kStartHeight = 64;
constexpr int kStartMinWidth = 324;
constexpr int kRoundSize = 56;
constexpr int kGap = 14;
constexpr int kMargin = 20;

// Hints of the four result buttons, by object name.
struct TResultHint {
  const char* name;
  const char* hint;
};
constexpr TResultHint kResultHints[] = {
    {"btnSelect", "Quickly modify bulk duplicate selection"},
    {"btnProcess", "Choose what you want to do with selected duplicates"},
    {"btnTrash", "Delete all selected"},
    {"btnUndo", "Undo last operation"},
};

// The status line's lines: the stage with its counts wrapped at spaces, then
// the path on a line of its own, shortened in the middle so that its folder
// and name show. A long translation (German counts run to twice the English
// length) takes another line instead of being cut.
constexpr int kStatusLines = 3;

// `text` broken at spaces into lines of at most `room` pixels, at most `lines`
// of them; what does not fit into the last line is cut at its end.
QStringList WrapWords(const QFontMetrics& fm, const QString& text, int room, int lines) {
  QStringList out;
  QString line;
  const QStringList words = text.split(' ');
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString candidate = line.isEmpty() ? words[i] : line + ' ' + words[i];
    if (fm.horizontalAdvance(candidate) <= room || line.isEmpty()) {
      line = candidate;
      continue;
    }
    if (static_cast<int>(out.size()) == lines - 1) {
      // The last line: the rest of the text, cut.
      line = candidate + ' ' + words.mid(i + 1).join(' ');
      break;
    }
    out << fm.elidedText(line, Qt::ElideRight, room);
    line = words[i];
  }
  if (!line.isEmpty()) out << fm.elidedText(line.trimmed(), Qt::ElideRight, room);
  return out;
}

}  // namespace

QString StatusLines(const QFontMetrics& fm, const QString& status, int room) {
  if (fm.horizontalAdvance(status) <= room) return status;
  const qsizetype split = status.indexOf(") ");
  if (split < 0) return WrapWords(fm, status, room, kStatusLines).join('\n');
  QStringList lines = WrapWords(fm, status.left(split + 1), room, kStatusLines - 1);
  lines << fm.elidedText(status.mid(split + 2), Qt::ElideMiddle, room);
  return lines.join('\n');
}

TBottomBand::TBottomBand(QWidget* parent) : QWidget(parent) {
  setObjectName("ltMainBottom");
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(kBandHeight);

  txtStatus = new QLabel(this);
  txtStatus->setObjectName("txtStatus");
  txtStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  txtInfo = new QLabel(this);
  txtInfo->setObjectName("txtInfo");
  txtInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  btnStartScan = new TRoundButton(this);
  btnStartScan->setObjectName("btnStartScan");
  btnStartScan->SetColors(kGreenFill, kGreenOutline);
  lbStartScanBtn = new QLabel(btnStartScan);
  lbStartScanBtn->setObjectName("lbStartScanBtn");
  lbStartScanBtn->setAlignment(Qt::AlignCenter);
  lbStartScanBtn->setAttribute(Qt::WA_TransparentForMouseEvents);
  // White on the bright green needs a dark edge to stay readable.
  auto* shadow = new QGraphicsDropShadowEffect(lbStartScanBtn);
  shadow->setOffset(0, 1.5);
  shadow->setBlurRadius(4);
  shadow->setColor(QColor(0, 40, 0, 200));
  lbStartScanBtn->setGraphicsEffect(shadow);
  connect(btnStartScan, &TRoundButton::clicked, this, &TBottomBand::StartClicked);

  btnSelect = MakeResultButton("btnSelect", ":/images/select.svg");
  btnProcess = MakeResultButton("btnProcess", ":/images/process.svg");
  btnTrash = MakeResultButton("btnTrash", ":/images/trash.svg");
  btnUndo = MakeResultButton("btnUndo", ":/images/undo.svg");
  connect(btnSelect, &TRoundButton::clicked, this, &TBottomBand::SelectClicked);
  connect(btnProcess, &TRoundButton::clicked, this, &TBottomBand::ProcessClicked);
  connect(btnTrash, &TRoundButton::clicked, this, &TBottomBand::TrashClicked);
  connect(btnUndo, &TRoundButton::clicked, this, &TBottomBand::UndoClicked);
  SetResultButtonsVisible(false, false);
  RetranslateUi();
}

TRoundButton* TBottomBand::MakeResultButton(const char* name, const QString& picture) {
  auto* b = new TRoundButton(this);
  b->setObjectName(name);
  b->SetPicture(picture, 26);
  b->setFixedSize(kRoundSize, kRoundSize);
  return b;
}

void TBottomBand::SetStartLabel(const char* english) {
  start_label_ = english;
  lbStartScanBtn->setText(Tx(english));
  btnStartScan->setAccessibleName(lbStartScanBtn->text());
  Arrange();
}

QString TBottomBand::StartLabel() const {
  return lbStartScanBtn->text();
}

void TBottomBand::SetStartRunning(bool running) {
  if (running)
    btnStartScan->SetColors(kBlueFill, kBlueOutline);
  else
    btnStartScan->SetColors(kGreenFill, kGreenOutline);
}

void TBottomBand::SetStartEnabled(bool enabled) {
  // Disabling the focused button sends the focus elsewhere; it comes back with
  // the button, so that the keyboard stays where the user left it.
  if (!enabled && window()->focusWidget() == btnStartScan) {
    refocus_start_ = true;
    // Let go of the focus first: a disabled focused button hands it to the
    // next control, whose focus mark would then show for the moment it lasts.
    btnStartScan->clearFocus();
  }
  btnStartScan->setEnabled(enabled);
  lbStartScanBtn->setEnabled(enabled);
  if (enabled && refocus_start_) {
    refocus_start_ = false;
    btnStartScan->setFocus(Qt::OtherFocusReason);
  }
}

void TBottomBand::SetStartVisible(bool visible) {
  btnStartScan->setVisible(visible);
  Arrange();
}

void TBottomBand::FocusFirstButton() {
  (btnStartScan->isHidden() ? btnSelect : btnStartScan)->setFocus(Qt::OtherFocusReason);
}

void TBottomBand::SetResultButtonsVisible(bool visible, bool undo) {
  btnSelect->setVisible(visible);
  btnProcess->setVisible(visible);
  btnTrash->setVisible(visible);
  btnUndo->setVisible(visible && undo);
  Arrange();
}

void TBottomBand::SetStatusText(const QString& text) {
  status_ = text;
  txtStatus->setToolTip(text);
  Arrange();
}

QString TBottomBand::InfoText() const {
  return txtInfo->text();
}

void TBottomBand::SetInfoText(const QString& text) {
  txtInfo->setText(text);
}

void TBottomBand::SetInfoVisible(bool visible) {
  txtInfo->setVisible(visible);
}

void TBottomBand::RetranslateUi() {
  lbStartScanBtn->setText(Tx(start_label_));
  btnStartScan->setAccessibleName(lbStartScanBtn->text());
  for (const auto& h : kResultHints) {
    if (auto* b = findChild<TRoundButton*>(h.name)) {
      b->setToolTip(Tx(h.hint));
      b->setAccessibleName(Tx(h.hint));
    }
  }
  Arrange();
}

void TBottomBand::Arrange() {
  // The start button sits in the middle; the status line takes the room on its
  // left, the elapsed time the room on its right. In step 3 the round buttons
  // stand at the right end, in their fixed order, and the texts share the rest.
  const int labelWidth = lbStartScanBtn->fontMetrics().horizontalAdvance(lbStartScanBtn->text());
  const int startWidth = std::max(kStartMinWidth, labelWidth + 30);
  btnStartScan->setFixedSize(startWidth, kStartHeight);
  lbStartScanBtn->setGeometry(0, 0, startWidth, kStartHeight);
  btnStartScan->move((width() - startWidth) / 2, (height() - kStartHeight) / 2);

  int right = width() - kMargin;
  for (TRoundButton* b : {btnUndo, btnTrash, btnProcess, btnSelect}) {
    if (b->isHidden()) continue;
    right -= kRoundSize;
    b->move(right, (height() - kRoundSize) / 2);
    right -= kGap;
  }
  const int infoWidth = 110;
  int statusRight = 0;
  if (!btnStartScan->isHidden()) {
    statusRight = btnStartScan->x() - kGap;
    txtInfo->setGeometry(btnStartScan->geometry().right() + kGap, 0,
                         right - btnStartScan->geometry().right() - kGap, height());
  } else {
    txtInfo->setGeometry(right - infoWidth, 0, infoWidth, height());
    statusRight = right - infoWidth - kGap;
  }
  txtStatus->setGeometry(kMargin, 0, std::max(0, statusRight - kMargin), height());
  txtStatus->setText(StatusLines(txtStatus->fontMetrics(), status_, txtStatus->width()));
}

void TBottomBand::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QWidget::changeEvent(event);
}

void TBottomBand::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

}  // namespace nrv::ui
