#pragma once
#include <QImage>
#include <QSize>
#include <string>

namespace nrv::ui {

// One frame of a video, about a tenth into it, scaled to fit `size` device
// pixels; null when the file holds no video FFmpeg can decode.
QImage DecodeVideoFrame(const std::string& path, QSize size);

}  // namespace nrv::ui
