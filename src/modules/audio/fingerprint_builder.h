#pragma once
// The transform half of the fingerprint, on FFTW: part of the audio module.
#include <vector>

#include "scanners/audio/fingerprint.h"

namespace nrv::audio {

// Collects 8192-sample blocks of 5512 Hz mono audio into a fingerprint: each
// block gets a Hann window and an FFT (FFTW, single precision), and its
// magnitudes become a signature unless the block is silent. Blocks follow each
// other without overlap; a last block at least half full is padded with silence,
// a shorter rest is left out. Not thread-safe; use one per thread.
class TFingerprintBuilder {
 public:
  TFingerprintBuilder();
  ~TFingerprintBuilder();
  TFingerprintBuilder(const TFingerprintBuilder&) = delete;
  TFingerprintBuilder& operator=(const TFingerprintBuilder&) = delete;

  void AddSamples(const float* samples, size_t count);
  // The fingerprint so far; the builder starts anew.
  TFingerprint Take();

 private:
  void ProcessBlock();

  struct TFft;
  TFft* fft_;
  std::vector<float> block_;
  size_t filled_ = 0;
  TFingerprint result_;
};

}  // namespace nrv::audio
