#pragma once
// The entry points of the audio module (FFmpeg, FFTW, TagLib), loaded when the
// music mode first reads a file; see platform/modules.h.
#include <functional>
#include <string>

#include "scanners/audio/audio_analysis.h"

namespace nrv::audio {

// Tags as TagLib gives them: UTF-8 that may still hold bytes of no character.
// Track and year are the text the file holds ("3/12", "2004-05-01"), not
// numbers read from it: "3/12" and "3" are different tags.
struct TRawTags {
  std::string title, artist, album, genre, track, year;
};

struct TAudioBackend {
  TAudioAnalysis (*analyze)(const std::string& path, bool want_fingerprint,
                            const std::function<bool()>& stop, const TExpectedFile& expect,
                            const std::function<void(int fd)>& with_file);
  // Leaves `tags` as it is when the file has none TagLib knows.
  void (*read_tags)(int fd, TRawTags& tags);
};

// The loaded module's table; nullptr (with the reason in `why`) when it cannot
// be loaded.
const TAudioBackend* AudioBackend(std::string& why);

inline constexpr char kAudioModule[] = "norvalis_audio";
inline constexpr int kAudioBackendVersion = 2;

}  // namespace nrv::audio
