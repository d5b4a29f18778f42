#include "ui/file_urls.h"

#include <QFile>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QSysInfo>

namespace nrv::ui {

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromText(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

QUrl FileUrl(const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

std::vector<std::string> PathsFromUriList(const QByteArray& list) {
  std::vector<std::string> paths;
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();  // also the CR of CR LF line ends
    if (line.isEmpty() || line.startsWith('#')) continue;
    // The scheme is matched regardless of case, so "FILE:/x" counts; mid(5) then drops the five
    // letters of "file:".
    if (!line.toLower().startsWith("file:")) continue;
    QByteArray rest = line.mid(5);
    if (rest.startsWith("//")) {
      // file://HOST/path: only this machine's files are ours to scan.
      const qsizetype slash = rest.indexOf('/', 2);
      if (slash < 0) continue;
      const QByteArray host = rest.mid(2, slash - 2).toLower();
      if (!host.isEmpty() && host != "localhost" &&
          host != QSysInfo::machineHostName().toUtf8().toLower()) {
        continue;
      }
      rest = rest.mid(slash);
    }
    // "file:/tmp/x" reaches this point unchanged and is kept; "file:tmp/x" has no leading slash
    // and is dropped.
    if (!rest.startsWith('/')) continue;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    paths.emplace_back(path.constData(), static_cast<size_t>(path.size()));
  }
  return paths;
}

std::vector<std::string> DroppedPaths(const QMimeData* data) {
  if (!data || !data->hasFormat("text/uri-list")) return {};
  return PathsFromUriList(data->data("text/uri-list"));
}

}  // namespace nrv::ui
