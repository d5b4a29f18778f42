/*
 * A child widget that covers its parent's whole rectangle with translucent black. An event filter
 * on the parent refits it on every resize. On each show it refits itself and raises itself above
 * its siblings. It starts hidden.
 */
#include "ui/widgets/fade_rect.h"

#include <QEvent>
#include <QPainter>

namespace nrv::ui {

TFadeRect::TFadeRect(QWidget* parent) : QWidget(parent) {
  setObjectName("FadeRect");
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  parent->installEventFilter(this);
  setGeometry(parent->rect());
  hide();
}

bool TFadeRect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, event);
}

void TFadeRect::showEvent(QShowEvent* event) {
  setGeometry(parentWidget()->rect());
  raise();
  QWidget::showEvent(event);
}

void TFadeRect::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(0.65);
  p.fillRect(rect(), Qt::black);
}

}  // namespace nrv::ui
