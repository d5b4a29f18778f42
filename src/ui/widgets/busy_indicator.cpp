/*
 * A 22 px spinner. A timer, started on show and stopped on hide, turns the angle 30 degrees every
 * 60 ms, and paintEvent draws a 100-degree arc at that angle over a grey ring.
 */
#include "ui/widgets/busy_indicator.h"

#include <QPainter>

namespace nrv::ui {

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName("BusyIndicator");
  setFixedSize(sizeHint());
  timer_.setInterval(60);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
}

void TBusyIndicator::showEvent(QShowEvent* event) {
  timer_.start();
  QWidget::showEvent(event);
}

void TBusyIndicator::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

void TBusyIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
  p.setPen(QPen(QColor("#DCE3EC"), 3));
  p.drawEllipse(r);
  p.setPen(QPen(QColor("#1A88FD"), 3, Qt::SolidLine, Qt::RoundCap));
  // Qt arc angles are in sixteenths of a degree; the negative start makes the arc turn clockwise.
  p.drawArc(r, -angle_ * 16, 100 * 16);
}

}  // namespace nrv::ui
