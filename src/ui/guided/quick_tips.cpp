/*
 * Shows the quick tips one at a time, in a dialog sized for the tallest of them. BuildQuickTips
 * translates each English tip and splits it into the tip and its hint; the dialog rebuilds that
 * list whenever the language changes. The tip shown is the QuickTipsIndex setting, not a member.
 * Step adds to the setting, and ShowTip brings it back into range, stores it and fills the labels.
 * FitToTips fills the labels with every tip in turn, so ShowTip must follow it to put the current
 * tip back.
 */
#include "ui/guided/quick_tips.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "services/app_settings.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// The header bar is outside the client area, so its height comes off the window's design height of
// 266.
constexpr QSize kClientSize(558, 266 - kDialogHeaderHeight);
constexpr int kPictureSize = 96;

// The tips in English, the keys of their translations. The blank line before a
// hint separates it in the text; the window shows the hint on a line of its own.
const char* const kTipSources[] = {
    "Do you have lots of duplicate photos on your computer? Don\u2019t worry, Norvalis is here to "
    "help. To scan for duplicate photos, select a drive or a folder where you want to search for "
    "duplicates.\r\n\r\nThen click on the \"Include File Types\" button and select the option for "
    "\"Photo Images\". Click \"OK\", then click \"Start\".",
    "Did you know that you can drag and drop a folder and a whole drive name from your file "
    "manager directly into Norvalis? Simply make your selection, and drag and drop the folders "
    "into Norvalis \"Include to Scan\" or \"Exclude from Scan\" windows.\r\n\r\nHint: by holding "
    "down the Shift key you can drag and drop multiple folders at once.",
    "To find duplicates, choose the folders you wish to scan or scan the entire drive. Make your "
    "selection and add items to the \"Include to Scan\" window. You can also drag Folders to "
    "\"Exclude from Scan\" if you want to exclude folders.\r\n\r\nHint: Click on the Select "
    "Folders link to open your file manager and choose specific folders. Subfolder scanning can "
    "be disabled in the program Settings.",
    "When you decide to delete duplicate files, we recommend that you choose to move the files to "
    "the trash instead of deleting them permanently. If you move files to the trash, you\u2019ll "
    "be able to restore them afterwards.\r\n\r\nHint: If you want to restore a file you've just "
    "moved to the trash, simply right-click on the file and choose \"Open Trash\".",
    "Not sure if you should Rename, Move or Delete duplicate files? It's up to you, but the safest "
    "option is to move the duplicates to another folder or to a backup drive.\r\n\r\nHint: if you "
    "decide to move or rename duplicate files instead of deleting them, you can exclude the "
    "folder that contains them from your automatic backups (if you perform backups).",
    "Not sure which files to select? Why not let Norvalis decide for you. Click on the options "
    "menu and launch the Assistant. Then choose the option that works best. You can keep the "
    "newest, oldest or the original files.",
};

// Derived from the array, so adding a tip needs no other change.
constexpr int kTipCount = static_cast<int>(std::size(kTipSources));

// A label draws a CR as a glyph of its own; a line feed alone is the break.
QString LabelText(const QString& text) {
  // Works on a copy, because replace changes the string it is called on.
  return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

std::vector<TQuickTip> BuildQuickTips() {
  std::vector<TQuickTip> tips;
  // Translated once, since the split point is looked for in translated text.
  const QString hint_word = Tx("Hint");
  for (int k = 0; k < kTipCount; ++k) {
    QString text = Tx(kTipSources[k]);
    // The first tip's paragraph break is not before a hint, so it is kept; the last tip has no
    // break, both searches fail and nothing is removed.
    if (k > 0) {
      // The translation gives the break as the language file writes it, LF.
      qsizetype at = text.indexOf(QStringLiteral("\r\n\r\n"));
      // Four characters for the CR LF pair twice, two for two bare line feeds.
      qsizetype length = 4;
      if (at < 0) {
        at = text.indexOf(QStringLiteral("\n\n"));
        length = 2;
      }
      // Only the first break goes, the one that precedes the hint.
      if (at >= 0) text.remove(at, length);
    }
    TQuickTip tip;
    // An empty word would be found at position 0 and turn the whole text into the hint, so that
    // case keeps everything as the tip.
    const qsizetype p = hint_word.isEmpty() ? -1 : text.indexOf(hint_word);
    if (p >= 0) {
      // With the break removed, the second tip's text reads "...windows.Hint: by holding", so the
      // tip ends at "windows." with no trailing newline.
      tip.text = text.left(p);
      // The word and the colon after it; the label "Hint:" stands in their place.
      tip.hint = text.mid(p + hint_word.size() + 1);
    } else {
      tip.text = text;
    }
    tips.push_back(tip);
  }
  return tips;
}

TfrmQTips::TfrmQTips(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "frmQTips");
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectTipBody");
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(20, 14, 22, 6);
  row->setSpacing(20);
  imgTip = new QLabel(body);
  imgTip->setObjectName("imgTip");
  imgTip->setFixedSize(kPictureSize, kPictureSize);
  row->addWidget(imgTip, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(10);
  txtTip = new QLabel(body);
  txtTip->setObjectName("txtTip");
  txtTip->setWordWrap(true);
  txtTip->setTextFormat(Qt::PlainText);
  txtTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // "Hint:" and the hint on one line; a long hint wraps under its own start.
  // A widget of their own, hidden when there is no hint: an empty layout in
  // its place would narrow the column to its narrowest word.
  rectHint = new QWidget(body);
  rectHint->setObjectName("rectHint");
  auto* hint_row = new QHBoxLayout(rectHint);
  hint_row->setContentsMargins(0, 0, 0, 0);
  hint_row->setSpacing(0);
  txtHintCaption = new QLabel(rectHint);
  txtHintCaption->setObjectName("txtHintCaption");
  txtHint = new QLabel(rectHint);
  txtHint->setObjectName("txtHint");
  txtHint->setWordWrap(true);
  txtHint->setTextFormat(Qt::PlainText);
  txtHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hint_row->addWidget(txtHintCaption, 0, Qt::AlignTop);
  // The hint takes all the width left beside the caption and wraps there; the caption stays at its
  // natural width.
  hint_row->addWidget(txtHint, 1);
  text->addWidget(txtTip);
  text->addWidget(rectHint);
  text->addStretch(1);
  row->addLayout(text, 1);
  column->addWidget(body, 1);

  auto* bottom = new QWidget(this);
  bottom->setObjectName("rectTipBottom");
  auto* bottom_row = new QHBoxLayout(bottom);
  bottom_row->setContentsMargins(20, 8, 22, 16);
  bottom_row->setSpacing(4);
  auto make = [bottom](const char* name, const char* property) {
    auto* b = new QPushButton(bottom);
    b->setObjectName(name);
    b->setProperty(property, true);
    b->setCursor(Qt::PointingHandCursor);
    // Not auto-default, so Enter always reaches "Get Started" and not the arrow or link with the
    // focus.
    b->setAutoDefault(false);
    return b;
  };
  btnPrevious = make("btnPrevious", "tipArrow");
  // The arrow is only a glyph, so RetranslateUi gives it a spoken name.
  btnPrevious->setText(QStringLiteral("\u2039"));
  lbPrevious = make("lbPrevious", "guidedLink");
  lbNext = make("lbNext", "guidedLink");
  btnNext = make("btnNext", "tipArrow");
  btnNext->setText(QStringLiteral("\u203A"));
  btnGetStarted = make("btnGetStarted", "bigButton");
  btnGetStarted->setDefault(true);
  bottom_row->addWidget(btnPrevious);
  bottom_row->addWidget(lbPrevious);
  bottom_row->addSpacing(18);
  bottom_row->addWidget(lbNext);
  bottom_row->addWidget(btnNext);
  bottom_row->addStretch(1);
  bottom_row->addWidget(btnGetStarted);
  column->addWidget(bottom);

  // The arrow and the link next to it do the same thing.
  for (QPushButton* b : {btnPrevious, lbPrevious}) {
    connect(b, &QPushButton::clicked, this, [this] { Step(-1); });
  }
  for (QPushButton* b : {btnNext, lbNext}) {
    connect(b, &QPushButton::clicked, this, [this] { Step(1); });
  }
  connect(btnGetStarted, &QPushButton::clicked, this, [this] { done(kGetStarted); });
  // Comes last, because it fills and measures widgets that must all exist.
  RetranslateUi();
}

void TfrmQTips::RetranslateUi() {
  // The tips are rebuilt rather than kept, because the split depends on the current translation of
  // the text and of "Hint".
  tips_ = BuildQuickTips();
  btnPrevious->setAccessibleName(Tx("Previous"));
  lbPrevious->setText(Tx("Previous"));
  lbNext->setText(Tx("Next"));
  btnNext->setAccessibleName(Tx("Next"));
  btnGetStarted->setText(Tx("Get Started"));
  txtHintCaption->setText(Tx("Hint:"));
  // FitToTips leaves the labels holding the last tip it measured; ShowTip then puts back the tip
  // the setting names.
  FitToTips();
  ShowTip();
}

void TfrmQTips::FitToTips() {
  // As tall as the longest tip needs, so that the window keeps its size while
  // the user steps through them and no translation is cut off.
  int height = 0;
  for (const TQuickTip& tip : tips_) {
    txtTip->setText(LabelText(tip.text));
    txtHint->setText(LabelText(tip.hint));
    // The hint row counts towards the height only for tips that have a hint.
    rectHint->setVisible(!tip.hint.isEmpty());
    FixClientSize(this, kClientSize);
    height = std::max(height, this->height());
  }
  // The width is the one from the last pass; only the height is the largest found.
  setFixedSize(width(), height);
}

void TfrmQTips::ShowTip() {
  // The guard keeps the modulo below from dividing by zero.
  if (tips_.empty()) return;
  const int n = static_cast<int>(tips_.size());
  int index = AppSettings().QuickTipsIndex();
  if (index < 0) {
    // Any negative value means the last tip: Step(-1) from tip 0 stores -1, and with six tips this
    // shows tip 5.
    index = n - 1;
  } else if (index >= n) {
    // Past the end counts round from the first: with six tips, 6 becomes tip 0.
    index %= n;
  }
  // Stored back corrected, so the next Step adds to an index that is in range.
  AppSettings().SetQuickTipsIndex(index);
  const TQuickTip& tip = tips_[index];
  txtTip->setText(LabelText(tip.text));
  txtHint->setText(LabelText(tip.hint));
  rectHint->setVisible(!tip.hint.isEmpty());
}

void TfrmQTips::Step(int delta) {
  // Adds to the stored value without knowing the count; ShowTip wraps the result.
  AppSettings().SetQuickTipsIndex(AppSettings().QuickTipsIndex() + delta);
  ShowTip();
}

void TfrmQTips::reject() {
  // Escape and the close mark give kClosed, not QDialog's 0.
  done(kClosed);
}

void TfrmQTips::showEvent(QShowEvent* event) {
  // Drawn at show time, when the screen and so its pixel ratio are known.
  imgTip->setPixmap(SvgPixmap(":/images/guided/tip.svg", imgTip->size(), devicePixelRatioF()));
  CentreOnMainWindow(this);
  QDialog::showEvent(event);
}

void TfrmQTips::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

}  // namespace nrv::ui
