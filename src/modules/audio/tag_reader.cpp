#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/tstring.h>
#include <unistd.h>

#include "modules/audio/audio_decoder.h"

namespace nrv::audio {

void ReadRawTags(int fd, TRawTags& tags) {
  // The stream closes what it is given.
  const int own = ::dup(fd);
  if (own < 0) return;
  TagLib::FileStream stream(own, true);
  if (!stream.isOpen()) return;
  TagLib::FileRef file(&stream, false);
  if (file.isNull() || !file.tag()) return;
  const TagLib::Tag* tag = file.tag();
  tags.title = tag->title().to8Bit(true);
  tags.artist = tag->artist().to8Bit(true);
  tags.album = tag->album().to8Bit(true);
  tags.genre = tag->genre().to8Bit(true);
  tags.track = tag->track();
  tags.year = tag->year();
}

}  // namespace nrv::audio
