/*
 * Shows one file's preview inside a white widget. ShowFilePreview clears what is shown, bumps the
 * ticket and hands the path to a TPreviewWorker, whose result comes back through a queued call to
 * Apply. Apply drops any result whose ticket is no longer current. It then either lays a live
 * viewer over the widget or stores a pixmap that paintEvent centres. The live viewer is shared
 * program-wide through one static slot, so starting one deletes any other, and resizeEvent keeps
 * the viewer covering the widget.
 */
#include "ui/preview/preview_image.h"

#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>

#include "ui/preview/preview_worker.h"

namespace nrv::ui {

namespace {

constexpr int kIconSize = 256;

// Only one live viewer exists in the whole program.
QPointer<QWidget>& LiveViewerSlot() {
  static QPointer<QWidget> viewer;
  return viewer;
}

QWidget* MakeTextViewer(const QString& text, QWidget* parent) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName("txtLivePreview");
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono("DejaVu Sans Mono");
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  view->setFont(mono);
  view->setPlainText(text);
  return view;
}

QWidget* MakePageViewer(const QImage& page, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  area->setObjectName("ltLivePdfPreview");
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* label = new QLabel;
  label->setObjectName("imgPdfPage");
  QPixmap pixmap = QPixmap::fromImage(page);
  // The page was rendered in device pixels; setting the ratio shows it at its logical size, and
  // the page already fits the width, which is why the horizontal scroll bar is off.
  pixmap.setDevicePixelRatio(parent->devicePixelRatioF());
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  area->setWidget(label);
  area->setWidgetResizable(true);
  area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return area;
}

}  // namespace

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
  setObjectName("PreviewImage");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 120);
  // The callback runs on the worker thread; the queued call moves the result into Apply on this
  // widget's thread. The destructor resets worker_ first, which joins the thread, so no callback
  // fires once teardown starts.
  worker_ = std::make_unique<TPreviewWorker>([this](uint64_t ticket, TPreviewResult result) {
    // Back to the window's thread; dropped when this picture is gone by then.
    QMetaObject::invokeMethod(
        this, [this, ticket, r = std::move(result)] { Apply(ticket, r); }, Qt::QueuedConnection);
  });
}

TPreviewImage::~TPreviewImage() {
  worker_.reset();
  StopLivePreview();
}

QWidget* TPreviewImage::CurrentLiveViewer() {
  return LiveViewerSlot();
}

void TPreviewImage::ShowFilePreview(const std::string& path) {
  // The same file asked for again (a check mark changed, the window came back)
  // keeps what is shown instead of flashing white while it decodes again.
  if (path == path_ && (pending_ || tier_ != TPreviewTier::ptNone)) return;
  ClearFilePreview();
  path_ = path;
  pending_ = true;
  const qreal ratio = devicePixelRatioF();
  // The request is never smaller than the icon size: a 200x150 widget at ratio 2 asks for 256x256
  // * 2 = 512x512 device pixels.
  const QSize want = size().expandedTo(QSize(kIconSize, kIconSize)) * ratio;
  worker_->Request(ticket_, path, want);
}

void TPreviewImage::ClearFilePreview() {
  // Incrementing before Cancel makes the worker's newest ticket differ from any ticket in flight,
  // so a decode already running is not handed over.
  ++ticket_;
  worker_->Cancel(ticket_);
  pending_ = false;
  path_.clear();
  StopLivePreview();
  tier_ = TPreviewTier::ptNone;
  picture_ = QPixmap();
  update();
}

void TPreviewImage::StopLivePreview() {
  if (live_) {
    if (LiveViewerSlot() == live_) LiveViewerSlot() = nullptr;
    delete live_;
  }
}

void TPreviewImage::ShowLive(QWidget* viewer) {
  // Another picture's viewer ends before this one starts.
  if (QWidget* other = LiveViewerSlot()) delete other;
  live_ = viewer;
  LiveViewerSlot() = viewer;
  viewer->setGeometry(rect());
  viewer->show();
}

void TPreviewImage::Apply(uint64_t ticket, const TPreviewResult& result) {
  if (ticket != ticket_ || !pending_) return;
  pending_ = false;
  tier_ = result.tier;
  const qreal ratio = devicePixelRatioF();
  switch (result.tier) {
    case TPreviewTier::ptLiveText:
      ShowLive(MakeTextViewer(result.text, this));
      break;
    case TPreviewTier::ptLivePdf:
      ShowLive(MakePageViewer(result.image, this));
      break;
    case TPreviewTier::ptThumbnail:
      picture_ = QPixmap::fromImage(result.image);
      picture_.setDevicePixelRatio(ratio);
      break;
    case TPreviewTier::ptIcon: {
      QIcon icon = QIcon::fromTheme(result.icon_name, QIcon::fromTheme(result.generic_icon));
      if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_FileIcon);
      picture_ = icon.pixmap(QSize(kIconSize, kIconSize), ratio);
      break;
    }
    case TPreviewTier::ptNone:
      // Clearing path_ lets a later request for the same file decode again instead of being
      // ignored as already shown.
      path_.clear();
      break;
  }
  update();
  emit PreviewDone();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (picture_.isNull()) return;
  const QSizeF logical = picture_.deviceIndependentSize();
  QSizeF shown = logical;
  // Pictures only shrink, with an 8-pixel margin on each side: a 512x512 pixmap at ratio 2 is
  // 256x256 logical and, in a 200x200 widget, draws at 184x184 from (8,8).
  if (shown.width() > width() - 16 || shown.height() > height() - 16) {
    shown.scale(QSizeF(width() - 16, height() - 16), Qt::KeepAspectRatio);
  }
  const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                      shown);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(target, picture_, QRectF(picture_.rect()));
}

void TPreviewImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (live_) live_->setGeometry(rect());
}

}  // namespace nrv::ui
