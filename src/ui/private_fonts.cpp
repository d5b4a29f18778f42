#include "ui/private_fonts.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>

#include "services/app_log.h"

namespace nrv::ui {

namespace {

// Families of our own fonts that the system has too, with the name that
// picks ours.
QHash<QString, QString>& Preferred() {
  static QHash<QString, QString> preferred;
  return preferred;
}

// Where a family has fonts from more than one foundry, Qt lists it once per
// foundry as "Family [Foundry]". Ours is the one whose font carries the very
// header table of the file just loaded (its dates and checksum tell fonts of
// one name apart).
void NoteOwnFoundry(const QString& family, const QString& file) {
  const QByteArray own = QRawFont(file, 12).fontTable("head");
  if (own.isEmpty()) return;
  const QString prefix = family + " [";
  for (const QString& listed : QFontDatabase::families()) {
    if (!listed.startsWith(prefix) || !listed.endsWith(']')) continue;
    QFont font(listed);
    font.setPixelSize(12);
    if (QRawFont::fromFont(font).fontTable("head") == own) {
      Preferred().insert(family, listed);
      return;
    }
  }
}

}  // namespace

QString PreferredFamily(const QString& family) {
  return Preferred().value(family, family);
}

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
      NoteOwnFoundry(family, file.absoluteFilePath());
    }
  }
  return families;
}

}  // namespace nrv::ui
