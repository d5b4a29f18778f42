#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>
#include <taglib/wavfile.h>
#include <unistd.h>

#include "modules/audio/audio_decoder.h"

namespace nrv::audio {

namespace {

std::string Utf8(const TagLib::String& s) {
  return s.to8Bit(true);
}

// The first value of a property, as the file holds it.
std::string Property(const TagLib::PropertyMap& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->second.isEmpty()) return {};
  return Utf8(it->second.front());
}

void FillGap(std::string& value, const TagLib::String& other) {
  if (value.empty()) value = Utf8(other);
}

// `properties` are the tag's own, where track and year are the text the file
// holds: the numbers TagLib parses from them drop what follows the first
// number ("3/12" becomes 3).
void ReadTag(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, TRawTags& tags) {
  tags.title = Utf8(tag.title());
  tags.artist = Utf8(tag.artist());
  tags.album = Utf8(tag.album());
  tags.genre = Utf8(tag.genre());
  tags.track = Property(properties, "TRACKNUMBER");
  tags.year = Property(properties, "DATE");
  if (tags.track.empty() && tag.track() != 0) tags.track = std::to_string(tag.track());
  if (tags.year.empty() && tag.year() != 0) tags.year = std::to_string(tag.year());
}

// A WAV file may carry its tags in an ID3v2 chunk, in the RIFF INFO list, or in
// both; TagLib's generic view shows only one of them, and INFO's track and
// year only as numbers. What ID3v2 leaves empty is taken from INFO.
void ReadWavTags(const TagLib::RIFF::WAV::File& wav, TRawTags& tags) {
  if (wav.hasID3v2Tag()) ReadTag(*wav.ID3v2Tag(), wav.ID3v2Tag()->properties(), tags);
  if (!wav.hasInfoTag()) return;
  const TagLib::RIFF::Info::Tag* info = wav.InfoTag();
  FillGap(tags.title, info->title());
  FillGap(tags.artist, info->artist());
  FillGap(tags.album, info->album());
  FillGap(tags.genre, info->genre());
  // The track number has two field names in use.
  FillGap(tags.track, info->fieldText("IPRT"));
  FillGap(tags.track, info->fieldText("ITRK"));
  FillGap(tags.year, info->fieldText("ICRD"));
}

}  // namespace

void ReadRawTags(int fd, TRawTags& tags) {
  // The stream closes what it is given.
  const int own = ::dup(fd);
  if (own < 0) return;
  TagLib::FileStream stream(own, true);
  if (!stream.isOpen()) return;
  TagLib::FileRef file(&stream, false);
  if (file.isNull()) return;
  if (const auto* wav = dynamic_cast<const TagLib::RIFF::WAV::File*>(file.file())) {
    ReadWavTags(*wav, tags);
  } else if (const TagLib::Tag* tag = file.tag()) {
    ReadTag(*tag, file.file()->properties(), tags);
  }
}

}  // namespace nrv::audio
