#pragma once
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace nrv::ui {

// One application of the desktop, from its desktop entry (the freedesktop.org
// Desktop Entry format).
struct TDesktopApp {
  QString id;    // the entry's desktop file ID, e.g. "org.example.Viewer.desktop"
  QString name;  // Name
  QString exec;  // Exec, with the string escapes already resolved
  QString icon;  // Icon
  QString file;  // the entry's file
};

// The XDG data folders in the order they are searched: $XDG_DATA_HOME (or
// ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
QStringList XdgDataFolders();

// The applications whose desktop entries in `data_folders` declare the MIME
// type `mime_name` or one of the types it derives from, either in their own
// MimeType key or through an applications/mimeinfo.cache; sorted by name. An
// entry ID found in several folders counts from the first; hidden entries are
// left out.
std::vector<TDesktopApp> ApplicationsFor(const QString& mime_name, const QStringList& data_folders);

// The program and its arguments that open `path` with `app`: its Exec line
// split by the quoting rules, with the field codes expanded (%f %F the path,
// %u %U its file URL, %i the icon, %c the name, %k the entry's file, %% a "%").
// Empty when the line is empty or the path cannot be given in the form the
// line asks for (a path that is not UTF-8 where a path, not a URL, is wanted).
QStringList ExecArguments(const TDesktopApp& app, const std::string& path);

}  // namespace nrv::ui
