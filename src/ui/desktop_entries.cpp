/*
 * Finds the desktop's applications for a MIME type and builds the command line that opens a file
 * with one. ApplicationsFor walks each data folder's applications folder, collecting wanted IDs
 * from mimeinfo.cache and entries from every .desktop file, both read with ReadGroup.
 * ExecArguments splits a chosen entry's Exec value with SplitExec and expands its field codes.
 * XdgDataFolders supplies the folders in the order ApplicationsFor relies on, where the first
 * folder holding an ID wins.
 */
#include "ui/desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>
#include <map>

#include "ui/file_urls.h"

namespace nrv::ui {

namespace {

using TKeys = std::map<QString, QString>;

// The string escapes of desktop entry values: \s \n \t \r \\.
QString Unescape(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar n = value[++i];
    if (n == 's') {
      out += ' ';
    } else if (n == 'n') {
      out += '\n';
    } else if (n == 't') {
      out += '\t';
    } else if (n == 'r') {
      out += '\r';
    } else if (n == '\\') {
      out += '\\';
    } else {
      // An unknown escape keeps both characters, so "\x" stays "\x".
      out += '\\';
      out += n;
    }
  }
  return out;
}

// The keys of one group of an INI-like file (desktop entry, mimeinfo.cache).
TKeys ReadGroup(const QString& file_name, const QString& group) {
  TKeys keys;
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) return keys;
  bool inside = false;
  const QString header = "[" + group + "]";
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Reading stops at the next header after the wanted group, so only the first group with that
      // header is read.
      if (inside) break;
      inside = line == header;
      continue;
    }
    if (!inside) continue;
    const qsizetype eq = line.indexOf('=');
    // Skips lines without "=" and lines whose key would be empty.
    if (eq <= 0) continue;
    // emplace keeps the first value of a repeated key; localised keys such as "Name[de]" are
    // separate keys and never match "Name".
    keys.emplace(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

QString Key(const TKeys& keys, const char* name) {
  auto it = keys.find(name);
  return it == keys.end() ? QString() : it->second;
}

QStringList List(const QString& value) {
  return value.split(';', Qt::SkipEmptyParts);
}

// Splits an Exec line into arguments: blanks separate them, double quotes hold
// blanks, and inside quotes a backslash escapes ", `, $ and \.
QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool in_arg = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      // Any character after a backslash is taken literally; a final backslash falls through and is
      // kept.
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      // Marking the argument here lets "" yield an empty argument.
      quoted = true;
      in_arg = true;
    } else if (c == ' ' || c == '\t') {
      // Runs of blanks add nothing, since in_arg is already false after the first.
      if (in_arg) args << current;
      current.clear();
      in_arg = false;
    } else {
      current += c;
      in_arg = true;
    }
  }
  // An unclosed quote still yields what it collected.
  if (in_arg) args << current;
  return args;
}

}  // namespace

QStringList XdgDataFolders() {
  QStringList folders;
  const QString home = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is ignored in favour of ~/.local/share.
  folders << (QDir::isAbsolutePath(home) ? home : QDir::homePath() + "/.local/share");
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
  for (const QString& d : dirs.split(':', Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(d)) folders << d;
  }
  return folders;
}

std::vector<TDesktopApp> ApplicationsFor(const QString& mime_name,
                                         const QStringList& data_folders) {
  // The given name counts even when the MIME database does not know it; a known one adds its
  // canonical name and all ancestors.
  QSet<QString> types{mime_name};
  const QMimeType type = QMimeDatabase().mimeTypeForName(mime_name);
  if (type.isValid()) {
    types.insert(type.name());
    for (const QString& a : type.allAncestors()) types.insert(a);
  }

  std::map<QString, TDesktopApp> apps;  // by desktop file ID; the first folder wins
  QSet<QString> seen;
  QSet<QString> wanted;  // IDs that declare one of the types, or that a mimeinfo.cache names
  for (const QString& folder : data_folders) {
    const QString root = folder + "/applications";
    const TKeys cache = ReadGroup(root + "/mimeinfo.cache", "MIME Cache");
    for (const auto& [mime, ids] : cache) {
      if (types.contains(mime)) {
        for (const QString& id : List(ids)) wanted.insert(id);
      }
    }
    // Subfolders give IDs with "/" turned into "-": "kde/viewer.desktop" becomes
    // "kde-viewer.desktop".
    QDirIterator it(root, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      QString id = file.mid(root.size() + 1);
      id.replace('/', '-');
      // An ID is marked seen before its checks, so a hidden or non-application entry in an earlier
      // folder also hides the same ID in later folders.
      if (seen.contains(id)) continue;
      seen.insert(id);
      const TKeys keys = ReadGroup(file, "Desktop Entry");
      if (Key(keys, "Type") != "Application" || Key(keys, "Hidden") == "true") continue;
      TDesktopApp app{id, Unescape(Key(keys, "Name")), Unescape(Key(keys, "Exec")),
                      Unescape(Key(keys, "Icon")), file};
      if (app.exec.isEmpty()) continue;
      for (const QString& m : List(Key(keys, "MimeType"))) {
        if (types.contains(m)) wanted.insert(id);
      }
      apps.emplace(id, std::move(app));
    }
  }

  std::vector<TDesktopApp> result;
  for (const auto& [id, app] : apps) {
    // A cache in any folder may name an ID whose entry came from another folder.
    if (wanted.contains(id)) result.push_back(app);
  }
  std::sort(result.begin(), result.end(), [](const TDesktopApp& a, const TDesktopApp& b) {
    return QString::localeAwareCompare(a.name, b.name) < 0;
  });
  return result;
}

QStringList ExecArguments(const TDesktopApp& app, const std::string& path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  const QString text = QString::fromUtf8(bytes);
  // Bytes that are not UTF-8 decode to replacement characters, so re-encoding differs from the
  // original path.
  const bool exact_text = text.toUtf8() == bytes;
  // Full encoding lets any byte of the path survive in the URL.
  const QString url = FileUrl(path).toString(QUrl::FullyEncoded);

  QStringList out;
  for (const QString& arg : SplitExec(app.exec)) {
    if (arg == "%f" || arg == "%F") {
      // A path that is not UTF-8 cannot pass through a Qt string unchanged; a
      // wrong name would open another file or none.
      if (!exact_text) return {};
      out << text;
      continue;
    }
    if (arg == "%u" || arg == "%U") {
      out << url;
      continue;
    }
    if (arg == "%i") {
      // %i becomes two arguments, or none when the entry has no icon.
      if (!app.icon.isEmpty()) out << "--icon" << app.icon;
      continue;
    }
    // Only a whole argument is replaced by the path or URL; "%f" embedded in a longer argument
    // expands to nothing below.
    QString expanded;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%' || i + 1 == arg.size()) {
        expanded += arg[i];
        continue;
      }
      const QChar code = arg[++i];
      if (code == '%') {
        expanded += '%';
      } else if (code == 'c') {
        expanded += app.name;
      } else if (code == 'k') {
        expanded += app.file;
      }
      // Other codes (deprecated or not meant inside an argument) expand to nothing.
    }
    out << expanded;
  }
  // An empty Exec value splits into no arguments, so the result is empty.
  return out;
}

}  // namespace nrv::ui
