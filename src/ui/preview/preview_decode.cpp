#include <sys/stat.h>

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include "ui/preview/file_access.h"
#include "ui/preview/pdf_preview.h"
#include "ui/preview/preview_result.h"
#include "ui/preview/text_preview.h"
#include "ui/preview/thumbnail_cache.h"
#include "ui/preview/video_frame.h"

namespace nrv::ui {

namespace {

QImage FitInto(QImage image, QSize size) {
  if (image.width() > size.width() || image.height() > size.height()) {
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

// A picture Qt can decode, read at the size it is shown: the reader decodes
// only what that size needs where the format allows it.
QImage DecodeImage(QIODevice& device, QSize size) {
  QImageReader reader(&device);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return {};
  const QSize full = reader.size();
  if (full.isValid() && (full.width() > size.width() || full.height() > size.height())) {
    reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio));
  }
  return FitInto(reader.read(), size);
}

TPreviewResult Icon(const QMimeType& mime) {
  TPreviewResult r;
  r.tier = TPreviewTier::ptIcon;
  r.icon_name = mime.iconName();
  r.generic_icon = mime.genericIconName();
  return r;
}

TPreviewResult Picture(TPreviewTier tier, QImage image) {
  TPreviewResult r;
  r.tier = tier;
  r.image = std::move(image);
  return r;
}

}  // namespace

TPreviewResult DecodePreview(const std::string& path, QSize size) {
  QMimeDatabase mimes;
  const size_t slash = path.rfind('/');
  const QString name = QFile::decodeName(
      QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
  struct stat st {};
  std::unique_ptr<QFile> file = OpenRegularFile(path, &st);
  if (!file) {
    // Gone: the control stays white. There but unreadable: its type's icon.
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return {};
    return Icon(mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
  }
  const QMimeType mime = mimes.mimeTypeForFileNameAndData(name, file.get());
  file->seek(0);

  // Live previews: text and the first page of a PDF.
  if (mime.inherits("text/plain")) {
    TPreviewResult r;
    r.tier = TPreviewTier::ptLiveText;
    r.text = ReadTextPreview(*file);
    return r;
  }
  if (mime.inherits("application/pdf")) {
    QImage page = RenderPdfFirstPage(*file, size);
    if (!page.isNull()) return Picture(TPreviewTier::ptLivePdf, std::move(page));
    file->seek(0);
  }

  // Thumbnails: the desktop's cache, a decoded picture, a frame of a video.
  QImage cached = CachedThumbnail(path, st.st_mtime);
  if (!cached.isNull()) return Picture(TPreviewTier::ptThumbnail, FitInto(std::move(cached), size));
  QImage image = DecodeImage(*file, size);
  if (!image.isNull()) return Picture(TPreviewTier::ptThumbnail, std::move(image));
  if (mime.name().startsWith("video/")) {
    file.reset();
    QImage frame = DecodeVideoFrame(path, size);
    if (!frame.isNull()) return Picture(TPreviewTier::ptThumbnail, std::move(frame));
  }
  return Icon(mime);
}

}  // namespace nrv::ui
