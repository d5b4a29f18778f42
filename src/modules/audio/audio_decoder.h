#pragma once
#include "scanners/audio/audio_backend.h"

namespace nrv::audio {

// What AnalyzeAudio promises, done with FFmpeg.
TAudioAnalysis DecodeAudio(const std::string& path, bool want_fingerprint,
                           const std::function<bool()>& stop, const TExpectedFile& expect,
                           const std::function<void(int fd)>& with_file);

// Title, artist, album, genre, track and year of the open file `fd` (which stays
// open; TagLib tells the format by its content).
void ReadRawTags(int fd, TRawTags& tags);

}  // namespace nrv::audio
