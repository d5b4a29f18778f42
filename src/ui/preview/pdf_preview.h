#pragma once
#include <QImage>
#include <QSize>

class QIODevice;

namespace nrv::ui {

// The first page of a PDF rendered to fit `size` device pixels in width; null
// when the document cannot be read (damaged, encrypted, empty).
QImage RenderPdfFirstPage(QIODevice& device, QSize size);

}  // namespace nrv::ui
