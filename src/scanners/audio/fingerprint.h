#pragma once
// Audio fingerprints: each audible frame of 8192 samples at 5512 Hz (about 1.49
// seconds) becomes 100 signature bytes, a min-hash of the frame's strongest
// wavelet coefficients. Two recordings of the same sound share most of their
// bytes at equal positions, whatever the encoding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nrv::audio {

constexpr size_t kFrameSamples = 8192;
constexpr size_t kMagnitudes = kFrameSamples / 2;
constexpr size_t kWaveletBits = 2 * kMagnitudes;
constexpr size_t kTopWavelets = 200;
constexpr size_t kPermutationRows = 200;
constexpr size_t kPermutationColumns = 255;
constexpr size_t kSignatureBytes = 100;
constexpr size_t kIntsPerFrame = kSignatureBytes / 4;

// One file's fingerprint: the signatures of its audible frames, 25 integers
// (100 bytes, little-endian) per frame. Empty: none (silence, or not decodable).
struct TFingerprint {
  std::vector<int32_t> FHashes;
  bool Empty() const { return FHashes.empty(); }
  size_t Frames() const { return FHashes.size() / kIntsPerFrame; }
};

using TWaveletBits = std::array<uint64_t, kWaveletBits / 64>;

// The fixed table of bit positions, row after row.
const std::array<int32_t, kPermutationRows * kPermutationColumns>& PermutationTable();

// The wavelet bits of one frame's 4096 magnitudes: Haar transform of the
// 128 x 32 matrix (columns, then rows), the 200 largest coefficients by absolute
// value set bit 2k (positive) or 2k + 1 (negative) of position k. Returns false
// when no bit was set (a silent frame).
bool ExtractTopWavelets(const float* magnitudes, TWaveletBits& bits);

// One byte per table row 0..count-1: the first column whose bit position is set
// in `bits`, 255 when none is. Throws std::invalid_argument for count > 200.
std::vector<uint8_t> GetSignature(const TWaveletBits& bits, size_t count);

// Appends a frame's 100 signature bytes as 25 little-endian integers.
void AppendSignature(const std::vector<uint8_t>& signature, TFingerprint& fingerprint);

// The share of equal bytes at equal positions over the shorter fingerprint's
// integers; 0 when either is empty.
double GetSimilarity(const TFingerprint& a, const TFingerprint& b);

// 0 when the similarity reaches `threshold` (0..1); otherwise a consistent order:
// the first differing integer (32-bit wrapping difference), then the lengths.
int CompareFingerprints(const TFingerprint& a, const TFingerprint& b, double threshold);

}  // namespace nrv::audio
