#pragma once
// Test audio made on the spot: synthesized signals encoded with FFmpeg's own
// encoders, tags written with TagLib.
#include <string>
#include <utility>
#include <vector>

namespace nrv::testing {

// Interleaved float samples in -1..1.
struct TSignal {
  int rate = 44100;
  int channels = 2;
  std::vector<float> samples;
  double Seconds() const { return samples.size() / static_cast<double>(rate * channels); }
};

// Sums of sine tones (Hz), each note `note_seconds` long, one chord after
// another; the left and right channels get the same sound.
TSignal Chords(const std::vector<std::vector<double>>& chords, double note_seconds,
               int rate = 44100, int channels = 2);
// Short bursts of seeded noise, `bursts` of them, over `seconds`.
TSignal NoiseBursts(unsigned seed, double seconds, int bursts, int rate = 44100, int channels = 2);
// Digital silence.
TSignal Silence(double seconds, int rate = 44100, int channels = 2);

// Encodes with an FFmpeg encoder ("pcm_s16le", "flac", "libmp3lame",
// "libvorbis") into the container the file name's extension chooses; bit rate
// in bit/s (0: the encoder's default). Returns an error text, empty on success.
std::string EncodeAudio(const std::string& path, const TSignal& signal, const std::string& codec,
                        int bitrate = 0);

struct TTestTags {
  std::string title, artist, album, genre;
  unsigned track = 0, year = 0;
};
// Writes the tags with TagLib; false when TagLib cannot save them.
bool WriteTags(const std::string& path, const TTestTags& tags);
// Writes tags by TagLib's property names ("TITLE", "TRACKNUMBER", "DATE"), each
// as the text given ("3/12" stays "3/12").
bool WriteTagTexts(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& properties);

// Adds an ID3v2 chunk with these properties to a WAV file and leaves its INFO
// list as it is.
bool AddId3v2ToWav(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& properties);

// A RIFF INFO field: a four-letter id ("INAM" title, "IART" artist, "IPRD"
// album, "IGNR" genre, "IPRT" track, "ICRD" date) and its text.
using TInfoFields = std::vector<std::pair<std::string, std::string>>;
// Writes a mono 16-bit PCM WAV file of a sine tone, byte by byte, with the INFO
// fields in a LIST chunk after the sound (none: no LIST chunk).
bool WriteWavWithInfo(const std::string& path, double hz, double seconds, const TInfoFields& info);

}  // namespace nrv::testing
