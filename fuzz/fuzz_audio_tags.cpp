// Tags of music files (ID3, Vorbis comments, MP4 atoms, ...) as the music
// mode reads them: through the audio module, from an open descriptor.
#include "fuzz_input_file.h"
#include "scanners/audio/music_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // TagLib tells the format by the name's extension first, then by content:
  // the first byte picks one of the extensions, so each reader is reached.
  static const char* const kNames[] = {"t.mp3",  "t.ogg",  "t.flac", "t.m4a", "t.wav",
                                       "t.aiff", "t.opus", "t.wma",  "t.ape", "t.mpc"};
  if (size == 0) return 0;
  const std::string path = nrv::fuzz::WriteInput(data + 1, size - 1, kNames[data[0] % 10]);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  nrv::audio::TMusicTagsInfo tags;
  nrv::audio::ReadTextTags(fd, tags);
  close(fd);
  return 0;
}
