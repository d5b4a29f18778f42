#include "ui/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

#include "services/app_log.h"

namespace nrv::ui {

bool OpenDocument(const std::string& url) {
  const bool ok = QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  if (!ok) AppLog().WriteLog("Failed to open " + url, 2);
  return ok;
}

bool OpenFile(const std::string& path) {
  // The path's bytes go into the URL as they are, whatever their encoding.
  QUrl url =
      QUrl::fromLocalFile(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
  const bool ok = QDesktopServices::openUrl(url);
  if (!ok) AppLog().WriteLog("Failed to open " + path, 2);
  return ok;
}

}  // namespace nrv::ui
