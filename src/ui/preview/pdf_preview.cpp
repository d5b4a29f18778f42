#include "ui/preview/pdf_preview.h"

#include <poppler-qt6.h>

#include <QIODevice>
#include <algorithm>

namespace nrv::ui {

QImage RenderPdfFirstPage(QIODevice& device, QSize size) {
  std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&device);
  if (!document || document->isLocked() || document->numPages() < 1) return {};
  document->setRenderHint(Poppler::Document::Antialiasing);
  document->setRenderHint(Poppler::Document::TextAntialiasing);
  std::unique_ptr<Poppler::Page> page = document->page(0);
  if (!page) return {};
  const QSizeF points = page->pageSizeF();
  if (points.width() <= 0 || points.height() <= 0) return {};
  // The page fills the viewer's width but for a margin and the scroll bar; the
  // viewer scrolls down the rest.
  const double dpi = std::clamp(72.0 * size.width() * 0.88 / points.width(), 18.0, 300.0);
  return page->renderToImage(dpi, dpi);
}

}  // namespace nrv::ui
