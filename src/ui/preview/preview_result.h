#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <string>

namespace nrv::ui {

// How a file came to be shown, best first.
enum class TPreviewTier {
  ptNone,       // nothing: no file, or the preview was cleared
  ptLiveText,   // a read-only viewer of the file's first bytes as text
  ptLivePdf,    // a viewer of a PDF's first page
  ptThumbnail,  // a picture: the desktop's cached thumbnail, a decoded image or a video frame
  ptIcon,       // the file type's icon
};

// What the decoding thread found out about one file. Icons are looked up on
// the window's thread (the icon theme is not made for other threads), so an
// icon result carries only the names to look for.
struct TPreviewResult {
  TPreviewTier tier = TPreviewTier::ptNone;
  QString text;          // ptLiveText
  QImage image;          // ptLivePdf, ptThumbnail
  QString icon_name;     // ptIcon: the MIME type's icon
  QString generic_icon;  // ptIcon: the generic icon of its kind
};

// Runs the three tiers for the file at `path` (bytes as the file system gives
// them), with pictures fitted to `size` device pixels. Slow (reads and decodes
// files): called on the preview thread only. A file that does not exist gives
// ptNone.
TPreviewResult DecodePreview(const std::string& path, QSize size);

}  // namespace nrv::ui
