#pragma once
// The decoding half of the audio layer, on FFmpeg: opens any format libavformat
// reads, reports the stream's play time and bit rate, and, when asked, decodes
// the sound, downmixes all channels and resamples it to 5512 Hz mono with
// 8-bit precision for the fingerprint.
#include <functional>
#include <string>

#include "scanners/audio/fingerprint.h"

namespace nrv::audio {

constexpr int kFingerprintRate = 5512;

struct TAudioAnalysis {
  // The file was opened and holds a decodable audio stream.
  bool opened = false;
  // FFmpeg's words for why it could not be opened (or decoded to the end).
  std::string error;
  double seconds = 0;
  double bitrate_kbps = 0;
  // Only with a fingerprint asked for: the reading was stopped before the end
  // (no fingerprint then), or the decoding failed part way (`error` says why;
  // the frames decoded before count).
  bool stopped = false;
  bool decode_failed = false;
  TFingerprint fingerprint;
};

struct TExpectedFile {
  bool check = false;
  unsigned long long device = 0, inode = 0;
  long long size = 0;
  long long modified_ns = 0;
};
// Opens the file at `path` without following a symbolic link (and, when `expect`
// asks for it, only when it is still that file: same device, inode, size and
// modification time). `with_file`, when given, is called with the open file's
// descriptor first (to read the tags from the very file that is decoded; it
// may read and seek as it likes). With `want_fingerprint` decodes the whole
// stream; `stop` is asked between packets.
TAudioAnalysis AnalyzeAudio(const std::string& path, bool want_fingerprint,
                            const std::function<bool()>& stop, const TExpectedFile& expect = {},
                            const std::function<void(int fd)>& with_file = {});

// Why audio files cannot be analysed at all (the module that decodes them cannot
// be loaded); empty when they can.
std::string AudioModuleProblem();

}  // namespace nrv::audio
