/*
 * Renders an SVG into a transparent pixmap sized in device pixels (size times ratio) and tagged
 * with that ratio, so drawing it at size logical pixels stays sharp; an unreadable SVG leaves the
 * pixmap transparent.
 */
#include "ui/widgets/svg_pixmap.h"

#include <QPainter>
#include <QSvgRenderer>

namespace nrv::ui {

QPixmap SvgPixmap(const QString& resource, QSize size, qreal device_pixel_ratio) {
  QPixmap pixmap(size * device_pixel_ratio);
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  if (!renderer.isValid()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

}  // namespace nrv::ui
