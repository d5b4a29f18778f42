/*
 * Fills a TMusicTagsInfo in two independent steps. The text tags are read through the loaded audio
 * module and converted from UTF-8. The bit rate and play time come from a finished stream
 * analysis.
 */
#include "scanners/audio/music_tags.h"

#include <cmath>

#include "scanners/audio/audio_backend.h"
#include "services/code_utils.h"

namespace nrv::audio {

// FInitialized and FError are left unchanged.
void TMusicTagsInfo::ClearTags() {
  FYear.clear();
  FGenre.clear();
  FTrack.clear();
  FTitle.clear();
  FDuration.clear();
  FBitRate.clear();
  FArtist.clear();
  FAlbum.clear();
}

void ReadTextTags(int fd, TMusicTagsInfo& tags) {
  std::string why;
  const TAudioBackend* backend = AudioBackend(why);
  if (!backend) return;  // the analysis of the same file reports why
  TRawTags raw;
  backend->read_tags(fd, raw);
  tags.FTitle = Utf8ToText(raw.title);
  tags.FArtist = Utf8ToText(raw.artist);
  tags.FAlbum = Utf8ToText(raw.album);
  tags.FGenre = Utf8ToText(raw.genre);
  tags.FTrack = Utf8ToText(raw.track);
  tags.FYear = Utf8ToText(raw.year);
}

void SetStreamTags(const TAudioAnalysis& analysis, TMusicTagsInfo& tags) {
  if (!analysis.opened) {
    tags.FError = analysis.error.empty() ? "the file holds no audio stream" : analysis.error;
    return;
  }
  // The rate is rounded to the nearest whole kbps, so 127.6 becomes "128 kbps".
  tags.FBitRate = std::to_string(std::lround(analysis.bitrate_kbps)) + " kbps";
  tags.FDuration = FormatDuration(analysis.seconds);
}

}  // namespace nrv::audio
