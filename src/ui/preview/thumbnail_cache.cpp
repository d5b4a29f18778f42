#include "ui/preview/thumbnail_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QStandardPaths>

namespace nrv::ui {

QByteArray ThumbnailUri(const std::string& path) {
  // The characters the desktop's file URIs leave as they are in a path.
  static const QByteArray kKeep = "/!$&'()*+,:=@";
  return "file://" + QByteArray::fromStdString(path).toPercentEncoding(kKeep);
}

QString ThumbnailCachePath(const std::string& path, const char* size_folder) {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  const QByteArray md5 =
      QCryptographicHash::hash(ThumbnailUri(path), QCryptographicHash::Md5).toHex();
  return cache + "/thumbnails/" + size_folder + "/" + QString::fromLatin1(md5) + ".png";
}

QImage CachedThumbnail(const std::string& path, time_t modified) {
  for (const char* folder : {"x-large", "large", "normal"}) {
    // Thumbnails are small: read whole, their text keys come with them.
    QImageReader reader(ThumbnailCachePath(path, folder), "png");
    QImage image = reader.read();
    if (image.isNull()) continue;
    bool ok = false;
    const qlonglong mtime = image.text("Thumb::MTime").toLongLong(&ok);
    if (ok && mtime == static_cast<qlonglong>(modified)) return image;
  }
  return {};
}

}  // namespace nrv::ui
