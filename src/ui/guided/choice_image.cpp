/*
 * Provides the large picture-and-label choice button of the guided windows and the pieces those
 * windows share. A TChoiceImage sizes itself from its translated label and repaints on hover and
 * focus changes, which drive its highlight plate and underline. MakeChoiceRow lays all choices out
 * once, and ShowOnlyChoices then switches which ones are visible for each step. The remaining
 * helpers build the bottom button row and link buttons, and fit the title into a given width in
 * the heading face, which HeadingFamily looks up once.
 */
#include "ui/guided/choice_image.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "ui/private_fonts.h"
#include "ui/ui_text.h"
#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

namespace {

// Wider than the 104-pixel picture, so a choice is 132 pixels wide and its label wraps at that
// width.
constexpr int kLabelWidth = 132;
constexpr int kLabelGap = 6;

}  // namespace

TChoiceImage::TChoiceImage(QWidget* parent, const char* name, const QString& picture,
                           const char* label)
    : QAbstractButton(parent), picture_(picture), label_(label) {
  setObjectName(name);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  QFont f = font();
  f.setPixelSize(15);
  f.setBold(true);
  setFont(f);
  // Called after the bold 15-pixel font is set, so the first size hint measures the label in the
  // font it is drawn with.
  Retranslate();
}

void TChoiceImage::Retranslate() {
  setText(Tx(label_));
  setAccessibleName(text());
  // The size hint depends on the label's wrapped height, so a new translation must make the layout
  // ask again.
  updateGeometry();
  update();
}

QSize TChoiceImage::sizeHint() const {
  const QFontMetrics fm(font());
  // The tall 1000-pixel box only leaves room to wrap, so the result is the label's height at 132
  // pixels wide.
  const QRect label =
      fm.boundingRect(QRect(0, 0, kLabelWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text());
  // At least two text lines are reserved, so one-line and two-line labels give buttons of equal
  // height; only a third line makes a choice taller.
  return {std::max(kChoicePictureSize, kLabelWidth),
          kChoicePictureSize + kLabelGap + std::max(label.height(), 2 * fm.height())};
}

void TChoiceImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Focus counts as hover, so a keyboard user sees the same cue as a pointer user.
  const bool hot = underMouse() || hasFocus();
  // Centred horizontally: at the hinted width of 132 the picture starts at x = (132 - 104) / 2 =
  // 14.
  const QRect picture((width() - kChoicePictureSize) / 2, 0, kChoicePictureSize,
                      kChoicePictureSize);
  if (hot) {
    // A soft plate behind the picture shows which choice a click takes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1A, 0x88, 0xFD, 28));
    p.drawRoundedRect(picture.adjusted(-4, -4, 4, 4), 14, 14);
  }
  // Drawn 4 pixels inside the square, 96 by 96, rendered for the screen's pixel ratio so it stays
  // sharp when scaled.
  p.drawPixmap(picture.topLeft() + QPoint(4, 4),
               SvgPixmap(picture_, picture.size() - QSize(8, 8), devicePixelRatioF()));
  QFont f = font();
  f.setUnderline(hot);
  p.setFont(f);
  p.setPen(isEnabled() ? QColor(0x09, 0x51, 0x9E) : QColor(0x8A, 0x99, 0xAA));
  // The label box starts below the picture and gap (y = 110) and takes the rest of the height.
  p.drawText(
      QRect(0, kChoicePictureSize + kLabelGap, width(), height() - kChoicePictureSize - kLabelGap),
      Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// Repaints so the plate and underline follow the pointer in and out.
void TChoiceImage::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void TChoiceImage::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

QHBoxLayout* MakeChoiceRow(int spacing, const std::vector<TChoiceImage*>& choices) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  // Hidden choices take no room, and the stretches on both sides keep the
  // shown ones centred whatever their number.
  row->addStretch(1);
  // Top alignment keeps the pictures level when one label wraps to more lines than another.
  for (TChoiceImage* choice : choices) row->addWidget(choice, 0, Qt::AlignTop);
  row->addStretch(1);
  return row;
}

void ShowOnlyChoices(const std::vector<TChoiceImage*>& all,
                     const std::vector<TChoiceImage*>& shown) {
  for (TChoiceImage* choice : all) {
    choice->setVisible(std::find(shown.begin(), shown.end(), choice) != shown.end());
  }
  // With an empty `shown` every choice is hidden and the focus is left where it was.
  if (!shown.empty()) shown.front()->setFocus();
}

QHBoxLayout* MakeGuidedButtons(QWidget* parent, TGuidedButtons& buttons) {
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  buttons.back = MakeGuidedLink(parent, "lbBack");
  buttons.start_over = MakeGuidedLink(parent, "lbStartOver");
  buttons.get_started = new QPushButton(parent);
  buttons.get_started->setObjectName("btnGetStarted");
  buttons.get_started->setDefault(true);
  buttons.get_started->setProperty("bigButton", true);
  row->addWidget(buttons.back);
  row->addStretch(1);
  row->addWidget(buttons.start_over);
  row->addWidget(buttons.get_started);
  return row;
}

QString HeadingFamily() {
  // Looked up on the first call only; an empty result means the face is not installed.
  static const QString family = [] {
    const QString wanted = QStringLiteral("Bebas Neue");
    return QFontDatabase::hasFamily(wanted) ? PreferredFamily(wanted) : QString();
  }();
  return family;
}

void FitTitleFont(QLabel* title, int start, int max_width) {
  QFont f = title->font();
  if (!HeadingFamily().isEmpty()) f.setFamily(HeadingFamily());
  // The heading face's regular cut is a thin one; its bold cut is the
  // familiar poster letter.
  f.setBold(true);
  int size = start;
  // Tries sizes from `start` down and stops at the first that fits; if none down to 13 fits, size
  // ends at 12 without a check, and a `start` of 12 or less is used unchanged.
  for (; size > 12; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).horizontalAdvance(title->text()) <= max_width) break;
  }
  f.setPixelSize(size);
  title->setFont(f);
}

QPushButton* MakeGuidedLink(QWidget* parent, const char* name) {
  auto* link = new QPushButton(parent);
  link->setObjectName(name);
  link->setProperty("guidedLink", true);
  link->setCursor(Qt::PointingHandCursor);
  link->setFlat(true);
  // Not auto-default, so Enter in the dialog goes to its default button and not to the link that
  // has the focus.
  link->setAutoDefault(false);
  return link;
}

}  // namespace nrv::ui
