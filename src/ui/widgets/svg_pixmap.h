#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

namespace nrv::ui {

// One of the program's SVG pictures drawn at `size` device-independent pixels
// and the given device pixel ratio, so that it stays sharp at any scaling. A
// picture that is missing gives an empty (transparent) pixmap.
QPixmap SvgPixmap(const QString& resource, QSize size, qreal device_pixel_ratio);

}  // namespace nrv::ui
