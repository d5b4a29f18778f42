#include "ui/private_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include "services/app_log.h"

namespace nrv::ui {

QStringList LoadPrivateFonts(const std::string& folder) {
  QStringList families;
  if (folder.empty()) return families;
  const QDir dir(QFile::decodeName(QByteArray::fromStdString(folder)));
  // Without QDir::CaseSensitive the patterns match in any letter case.
  const QFileInfoList files =
      dir.entryInfoList({"*.ttf", "*.otf"}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo& file : files) {
    const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
    if (id < 0) {
      AppLog().WriteLog(
          "Not a font, left out: " + QFile::encodeName(file.absoluteFilePath()).toStdString(), 2);
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families.contains(family)) families << family;
    }
  }
  return families;
}

}  // namespace nrv::ui
