/*
 * Shows a tooltip-style balloon with a title and wrapped text, whose pointer touches a point of a
 * control. ShowAt sets the texts and finds the screen area to fit in. It then decides whether the
 * balloon goes below or above the point, sizes and places the window, and cuts the window to the
 * shape Outline returns. Outline and paintEvent both read pointer_up_ and pointer_x_, so ShowAt
 * must set these before the mask is made and before painting.
 */
#include "ui/widgets/balloon_hint.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace nrv::ui {

namespace {

constexpr int kPointer = 10;  // height of the pointer
constexpr int kWidth = 300;

// Turns each "&&" into one "&"; a single "&" is left as it is.
QString Unescape(QString s) {
  return s.replace("&&", "&");
}

}  // namespace

TBalloonHint::TBalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      title_(new QLabel(this)),
      text_(new QLabel(this)) {
  setObjectName("BalloonHint");
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  title_->setObjectName("txtBalloonTitle");
  text_->setObjectName("txtBalloonText");
  text_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  layout->addWidget(title_);
  layout->addWidget(text_);
  setFixedWidth(kWidth);
}

QString TBalloonHint::Title() const {
  return title_->text();
}

QString TBalloonHint::Text() const {
  return text_->text();
}

void TBalloonHint::ShowAt(QWidget* control, QPoint anchor, const QString& title,
                          const QString& text) {
  control_ = control;
  title_->setText(Unescape(title));
  text_->setText(Unescape(text));
  // The screen that holds the point gives the room to fit in; if no screen holds it, the primary
  // screen is used, and if there is no screen at all, the window's own geometry.
  const QPoint point = control->mapToGlobal(anchor);
  QRect screen = control->window()->geometry();
  if (QScreen* s = QGuiApplication::screenAt(point)) {
    screen = s->availableGeometry();
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = primary->availableGeometry();
  }

  // Below the point when it lies in the upper half of its window and there is
  // room on the screen, else above it (the bottom band's buttons).
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // The margins leave kPointer pixels free on the side the pointer takes, and the height for the
  // fixed width is measured with them in place.
  layout->setContentsMargins(14, 12 + kPointer, 14, 12);
  int h = layout->heightForWidth(kWidth);
  QWidget* window = control->window();
  const bool upper_half = control->mapTo(window, anchor).y() < window->height() / 2;
  // The balloon goes below only if its whole height fits above the screen's bottom. For example,
  // with point y 900, h 120 and bottom 1000, 1020 is more than 1000, so it goes above.
  pointer_up_ = upper_half && point.y() + h <= screen.bottom();
  if (!pointer_up_) {
    layout->setContentsMargins(14, 12, 14, 12 + kPointer);
    h = layout->heightForWidth(kWidth);
  }
  setFixedHeight(h);
  // The left edge starts 24 px left of the point and is kept on screen; the max keeps the upper
  // bound from falling below the lower one on a screen narrower than kWidth.
  int x =
      std::clamp(point.x() - 24, screen.left(), std::max(screen.left(), screen.right() - kWidth));
  // The pointer's x inside the balloon is kept 14 px from either edge, off the rounded corners.
  // For example, a point at x 10 on a screen starting at 0 gives x 0 (from -14 clamped), and
  // pointer_x_ becomes 14 (from 10 clamped).
  pointer_x_ = std::clamp(point.x() - x, 14, kWidth - 14);
  // When the balloon is below, the window's top edge is the point itself, where the tip is drawn;
  // when it is above, its bottom edge is.
  move(x, pointer_up_ ? point.y() : point.y() - h);
  // Without a compositing window manager the see-through corners would show
  // black: the window itself takes the balloon's shape (its pen included).
  QPainterPathStroker pen;
  pen.setWidth(2);
  setMask(QRegion((Outline() + pen.createStroke(Outline())).toFillPolygon().toPolygon()));
  show();
  raise();
  update();
}

QPainterPath TBalloonHint::Outline() const {
  // The body is inset one pixel so the outline's pen stays inside the widget.
  QRectF body = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (pointer_up_)
    body.setTop(body.top() + kPointer);
  else
    body.setBottom(body.bottom() - kPointer);
  QPainterPath path;
  path.addRoundedRect(body, 8, 8);
  QPainterPath tip;
  const qreal tx = pointer_x_;
  if (pointer_up_) {
    // An 18 px wide triangle whose tip touches the widget's edge; its base reaches one pixel into
    // the body, so the union leaves no gap between them.
    tip.moveTo(tx - 9, body.top() + 1);
    tip.lineTo(tx, 1);
    tip.lineTo(tx + 9, body.top() + 1);
  } else {
    tip.moveTo(tx - 9, body.bottom() - 1);
    tip.lineTo(tx, height() - 1);
    tip.lineTo(tx + 9, body.bottom() - 1);
  }
  tip.closeSubpath();
  return path.united(tip);
}

void TBalloonHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor("#0B4A8F"), 1.2));
  p.setBrush(QColor("#FFFDF3"));
  p.drawPath(Outline());
}

}  // namespace nrv::ui
