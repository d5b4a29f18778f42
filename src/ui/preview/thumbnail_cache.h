#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <ctime>
#include <string>

namespace nrv::ui {

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails): a
// thumbnail is found by the MD5 of the file's URI and trusted only when the
// modification time it records is the file's.

// The file's URI as the cache keys it: "file://" and the path's bytes, with
// every byte outside the unreserved set and the path punctuation escaped.
QByteArray ThumbnailUri(const std::string& path);
// Where a thumbnail of the given size folder ("x-large", "large", "normal")
// would stand.
QString ThumbnailCachePath(const std::string& path, const char* size_folder);
// The largest cached thumbnail whose recorded modification time equals
// `modified` (seconds); null when there is none.
QImage CachedThumbnail(const std::string& path, time_t modified);

}  // namespace nrv::ui
