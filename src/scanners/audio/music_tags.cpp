#include "scanners/audio/music_tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/tstring.h>

#include <unistd.h>

#include <cmath>

#include "services/code_utils.h"

namespace nrv::audio {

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

namespace {

std::string Utf8(const TagLib::String& s) {
  return Utf8ToText(s.to8Bit(true));
}

std::string Number(unsigned n) {
  return n == 0 ? std::string() : std::to_string(n);
}

}  // namespace

void ReadTextTags(int fd, TMusicTagsInfo& tags) {
  // The stream closes what it is given.
  const int own = ::dup(fd);
  if (own < 0) return;
  TagLib::FileStream stream(own, true);
  if (!stream.isOpen()) return;
  TagLib::FileRef file(&stream, false);
  if (file.isNull() || !file.tag()) return;
  const TagLib::Tag* tag = file.tag();
  tags.FTitle = Utf8(tag->title());
  tags.FArtist = Utf8(tag->artist());
  tags.FAlbum = Utf8(tag->album());
  tags.FGenre = Utf8(tag->genre());
  tags.FTrack = Number(tag->track());
  tags.FYear = Number(tag->year());
}

void SetStreamTags(const TAudioAnalysis& analysis, TMusicTagsInfo& tags) {
  if (!analysis.opened) {
    tags.FError = analysis.error.empty() ? "the file holds no audio stream" : analysis.error;
    return;
  }
  tags.FBitRate = std::to_string(std::lround(analysis.bitrate_kbps)) + " kbps";
  tags.FDuration = FormatDuration(analysis.seconds);
}

}  // namespace nrv::audio
