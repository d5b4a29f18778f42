/*
 * Paints a filled arrow that a looping animation swings towards its prompt and back. The animation
 * runs from 0 to 1 and back to 0 every 700 ms. Each value goes to offset_ and triggers a repaint,
 * and paintEvent shifts the arrow by offset_ × kTravel pixels. Stopping resets the offset, so the
 * arrow rests in its starting place.
 */
#include "ui/widgets/drop_arrow.h"

#include <QPainter>
#include <QPainterPath>

namespace nrv::ui {

namespace {

constexpr int kTravel = 8;  // pixels the arrow moves towards the prompt

}  // namespace

TDropArrow::TDropArrow(bool points_right, QWidget* parent)
    : QWidget(parent), points_right_(points_right) {
  // The arrow only decorates, so clicks pass through to the widget below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
  animation_.setStartValue(0.0);
  animation_.setKeyValueAt(0.5, 1.0);
  animation_.setEndValue(0.0);
  animation_.setDuration(700);
  animation_.setEasingCurve(QEasingCurve::InOutSine);
  animation_.setLoopCount(-1);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    offset_ = v.toReal();
    update();
  });
}

void TDropArrow::SetAnimating(bool on) {
  if (on == IsAnimating()) return;
  if (on) {
    animation_.start();
  } else {
    animation_.stop();
    offset_ = 0;
    update();
  }
}

void TDropArrow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn pointing right, mirrored for the arrow right of the prompt.
  if (!points_right_) {
    // Mirrors the drawing around the widget's vertical middle, so the same path and the same
    // positive shift point and move left.
    p.translate(width(), 0);
    p.scale(-1, 1);
  }
  p.translate(offset_ * kTravel, 0);
  const qreal h = height();
  const qreal mid = h / 2;
  QPainterPath arrow;
  arrow.moveTo(2, mid - 5);
  arrow.lineTo(20, mid - 5);
  arrow.lineTo(20, mid - 13);
  arrow.lineTo(34, mid);
  arrow.lineTo(20, mid + 13);
  arrow.lineTo(20, mid + 5);
  arrow.lineTo(2, mid + 5);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x00, 0x9B, 0xFD));
  p.drawPath(arrow);
}

}  // namespace nrv::ui
