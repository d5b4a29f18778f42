#pragma once
// The tag half of the audio layer: one file's tags as UTF-8 text, from TagLib,
// and its play time and bit rate from the decoder's stream information.
#include <string>

#include "scanners/audio/audio_analysis.h"

namespace nrv::audio {

struct TMusicTagsInfo {
  bool FInitialized = false;
  std::string FYear;
  std::string FGenre;
  std::string FTrack;
  std::string FTitle;
  std::string FDuration;
  std::string FBitRate;
  std::string FArtist;
  std::string FAlbum;
  // Why reading failed; empty when it worked.
  std::string FError;

  void ClearTags();
};

// Reads title, artist, album, track, year and genre with TagLib from the open
// file `fd` (which stays open; TagLib tells the format by its content), a WAV
// file's RIFF INFO list included. Track and year are kept as the text the file
// holds. A file TagLib does not know keeps them empty; that is no error.
void ReadTextTags(int fd, TMusicTagsInfo& tags);

// Fills play time ("3:05", "1:02:05") and bit rate ("128 kbps") from the
// stream information; sets FError when the stream could not be opened.
void SetStreamTags(const TAudioAnalysis& analysis, TMusicTagsInfo& tags);

}  // namespace nrv::audio
