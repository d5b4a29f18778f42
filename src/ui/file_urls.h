#pragma once
#include <QByteArray>
#include <QUrl>
#include <string>
#include <vector>

class QMimeData;
class QString;

namespace nrv::ui {

// A path as the file system spells it, as text to show, and text (a file
// dialog's answer) back as the path's bytes. Through the local 8-bit codec,
// which keeps bytes that are not UTF-8 on the way there and back.
QString PathText(const std::string& path);
std::string PathFromText(const QString& text);

// The file:// URL of a local path. Every byte but the unreserved characters and
// "/" is percent-encoded, so a name that is not UTF-8 reaches the program that
// opens the URL exactly as it is on disk.
QUrl FileUrl(const std::string& path);

// The local paths of a text/uri-list (RFC 2483: one URI a line, "#" starts a
// comment), in order, each percent-decoded to the exact bytes of the path.
// URIs of other schemes or of other hosts are left out.
std::vector<std::string> PathsFromUriList(const QByteArray& list);

// The local paths dropped from a file manager (its text/uri-list), in order.
std::vector<std::string> DroppedPaths(const QMimeData* data);

}  // namespace nrv::ui
