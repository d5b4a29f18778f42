/*
 * Paints a pill-shaped button entirely by hand and keeps the small state its painting needs. The
 * colour triples given to SetColors (band colours by default) become top-to-bottom gradients, one
 * for a 3-pixel outline and one for the body inside it. Hover, press and enabled state alter those
 * colours at paint time. Enter and leave events track hover, and the focus events record whether
 * focus came from the keyboard. Each setter or state change calls update() so the next paint shows
 * it. A picture, if set, is rendered centred through SvgPixmap on every paint.
 */
#include "ui/widgets/round_button.h"

#include <QFocusEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/widgets/svg_pixmap.h"

namespace nrv::ui {

const TRoundButton::TColors kGreenFill = {QColor("#24E72B"), QColor("#33DB38"), QColor("#24E72B")};
const TRoundButton::TColors kGreenOutline = {QColor("#2B2E1E"), QColor("#436E07"),
                                             QColor("#05F716")};
const TRoundButton::TColors kBlueFill = {QColor("#146AC5"), QColor("#177AE3"), QColor("#1A88FD")};
const TRoundButton::TColors kBlueOutline = {QColor("#2B2E1E"), QColor("#07526E"),
                                            QColor("#05A4F7")};
const TRoundButton::TColors kBandFill = {QColor("#2E7FD6"), QColor("#1F6DBF"), QColor("#1760AC")};
const TRoundButton::TColors kBandOutline = {QColor("#9CC9F5"), QColor("#5C9BDB"),
                                            QColor("#2A6CB3")};

TRoundButton::TRoundButton(QWidget* parent)
    : QAbstractButton(parent), fill_(kBandFill), outline_(kBandOutline) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void TRoundButton::SetColors(const TColors& fill, const TColors& outline) {
  fill_ = fill;
  outline_ = outline;
  update();
}

void TRoundButton::SetPicture(const QString& resource, int size) {
  picture_ = resource;
  picture_size_ = size;
  update();
}

void TRoundButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TRoundButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void TRoundButton::focusInEvent(QFocusEvent* event) {
  const Qt::FocusReason r = event->reason();
  // Only Tab, Backtab and shortcut focus count, so a button focused by a mouse click shows no
  // dotted ring.
  keyboard_focus_ =
      r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(event);
}

void TRoundButton::focusOutEvent(QFocusEvent* event) {
  keyboard_focus_ = false;
  QAbstractButton::focusOutEvent(event);
}

void TRoundButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal outline = 3.0;
  QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  // Half the height as radius makes the ends fully round: a 56x56 button gives r of 54x54 and
  // radius 27, a circle, while a wider button becomes a capsule.
  const qreal radius = r.height() / 2;

  // A button that cannot be pressed loses its colour.
  auto shade = [this](QColor c) {
    if (isEnabled()) return c;
    // A disabled colour becomes its grey value with the blue raised by 18 and capped at 255, so
    // grey 250 gives (250, 250, 255).
    const int grey = qGray(c.rgb());
    return QColor(grey, grey, std::min(255, grey + 18));
  };
  QLinearGradient border(r.topLeft(), r.bottomLeft());
  for (int i = 0; i < 3; ++i) border.setColorAt(i / 2.0, shade(outline_[static_cast<size_t>(i)]));
  p.setPen(Qt::NoPen);
  p.setBrush(border);
  p.drawRoundedRect(r, radius, radius);

  QRectF inner = r.adjusted(outline, outline, -outline, -outline);
  QLinearGradient body(inner.topLeft(), inner.bottomLeft());
  for (int i = 0; i < 3; ++i) {
    QColor c = shade(fill_[static_cast<size_t>(i)]);
    // Pressing darkens the body by 12% and takes precedence over hover, which lightens it by 8%
    // only while the button is enabled; the outline keeps its colours.
    if (isDown())
      c = c.darker(112);
    else if (hovered_ && isEnabled())
      c = c.lighter(108);
    body.setColorAt(i / 2.0, c);
  }
  p.setBrush(body);
  p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);

  if (hasFocus() && keyboard_focus_) {
    p.setPen(QPen(QColor(255, 255, 255, 230), 2, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    QRectF ring = inner.adjusted(3, 3, -3, -3);
    p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
  }

  if (!picture_.isEmpty()) {
    const QPixmap pm = SvgPixmap(picture_, {picture_size_, picture_size_}, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - picture_size_) / 2.0, (height() - picture_size_) / 2.0), pm);
  }
}

}  // namespace nrv::ui
