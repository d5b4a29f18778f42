#pragma once
#include <QByteArray>
#include <QString>

class QIODevice;

namespace nrv::ui {

// How much of a text file the live viewer shows.
constexpr qint64 kTextPreviewBytes = 64 * 1024;

// Decodes the first bytes of a text file: a byte-order mark decides first, then
// valid UTF-8, then the encoding ICU's detector is confident about; bytes that
// do not decode are shown as replacement characters, never dropped silently.
QString DecodeTextPreview(const QByteArray& bytes);

// The first kTextPreviewBytes of the device, decoded.
QString ReadTextPreview(QIODevice& device);

}  // namespace nrv::ui
