/*
 * Samples are gathered into fixed-size blocks. Each block is windowed, run through a
 * single-precision FFTW real-to-complex plan and reduced to scaled magnitudes, and those
 * magnitudes become a signature appended to the result. The FFTW buffers, the plan, the window and
 * the magnitude scratch space live in a private TFft that the constructor allocates and the
 * destructor frees. Creating and destroying the plan take a process-wide mutex, while executing it
 * does not.
 */
#include "modules/audio/fingerprint_builder.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace nrv::audio {

namespace {

// FFTW's planner is not thread-safe; executing a plan on its own arrays is.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct TFingerprintBuilder::TFft {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  std::vector<float> window;
  std::vector<float> magnitudes;
};

TFingerprintBuilder::TFingerprintBuilder() : fft_(new TFft), block_(kFrameSamples) {
  fft_->in = fftwf_alloc_real(kFrameSamples);
  fft_->out = fftwf_alloc_complex(kFrameSamples / 2 + 1);
  {
    std::lock_guard lock(PlannerMutex());
    fft_->plan =
        fftwf_plan_dft_r2c_1d(static_cast<int>(kFrameSamples), fft_->in, fft_->out, FFTW_ESTIMATE);
  }
  fft_->window.resize(kFrameSamples);
  for (size_t i = 0; i < kFrameSamples; ++i) {
    fft_->window[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kFrameSamples));
  }
  fft_->magnitudes.resize(kMagnitudes);
}

TFingerprintBuilder::~TFingerprintBuilder() {
  {
    std::lock_guard lock(PlannerMutex());
    fftwf_destroy_plan(fft_->plan);
  }
  fftwf_free(fft_->in);
  fftwf_free(fft_->out);
  delete fft_;
}

void TFingerprintBuilder::AddSamples(const float* samples, size_t count) {
  while (count > 0) {
    // Example: with filled_ at 8000 and count 500, 192 samples complete the block, which is
    // processed. The other 308 then start the next block.
    const size_t take = std::min(count, kFrameSamples - filled_);
    std::copy(samples, samples + take, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += take;
    samples += take;
    count -= take;
    if (filled_ == kFrameSamples) {
      ProcessBlock();
      filled_ = 0;
    }
  }
}

void TFingerprintBuilder::ProcessBlock() {
  for (size_t i = 0; i < kFrameSamples; ++i) fft_->in[i] = block_[i] * fft_->window[i];
  fftwf_execute(fft_->plan);
  const float scale = 1.0f / static_cast<float>(kFrameSamples);
  for (size_t k = 0; k < kMagnitudes; ++k) {
    // Bins 0 up to kMagnitudes - 1, each divided by kFrameSamples so the level does not depend on
    // the block length.
    fft_->magnitudes[k] = std::hypot(fft_->out[k][0], fft_->out[k][1]) * scale;
  }
  TWaveletBits bits;
  // A block that ExtractTopWavelets refuses adds no signature.
  if (!ExtractTopWavelets(fft_->magnitudes.data(), bits)) return;
  AppendSignature(GetSignature(bits, kSignatureBytes), result_);
}

TFingerprint TFingerprintBuilder::Take() {
  // The end of the sound: a last block at least half full counts, padded with
  // silence; a shorter rest would be mostly padding.
  if (filled_ >= kFrameSamples / 2) {
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end(), 0.0f);
    ProcessBlock();
  }
  TFingerprint out = std::move(result_);
  // Reset so the builder can collect a new fingerprint.
  result_ = {};
  filled_ = 0;
  return out;
}

}  // namespace nrv::audio
