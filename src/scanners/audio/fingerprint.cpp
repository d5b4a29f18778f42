/*
 * Turns one frame's 4096 spectral magnitudes into wavelet bits, the bits into signature bytes
 * through the fixed permutation table, and the bytes into the integers a fingerprint stores, then
 * compares fingerprints. ExtractTopWavelets fills `bits` for GetSignature, whose output
 * AppendSignature packs. GetSimilarity counts equal bytes at equal positions, and
 * CompareFingerprints uses it before falling back to an order.
 */
#include "scanners/audio/fingerprint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace nrv::audio {

namespace {

// The magnitudes are read as a 128 x 32 matrix stored row after row, so kRows * kColumns equals
// kMagnitudes.
constexpr size_t kRows = 128;
constexpr size_t kColumns = 32;

// One Haar pass over the first n of `count` values spaced `stride` apart:
// averages to the front half, differences to the back half.
void HaarPass(float* data, size_t n, size_t stride, double* scratch) {
  const double root2 = std::numbers::sqrt2;
  const size_t half = n / 2;
  for (size_t i = 0; i < half; ++i) {
    const double a = data[(2 * i) * stride], b = data[(2 * i + 1) * stride];
    scratch[i] = (a + b) / root2;
    scratch[half + i] = (a - b) / root2;
  }
  for (size_t i = 0; i < n; ++i) data[i * stride] = static_cast<float>(scratch[i]);
}

// Each pass transforms only the averages the previous pass left in front. For 128 values the
// passes cover 128, 64, 32, 16, 8, 4 and 2, which is seven passes.
void Haar(float* data, size_t length, size_t stride, double* scratch) {
  for (size_t n = length; n >= 2; n /= 2) HaarPass(data, n, stride, scratch);
}

}  // namespace

const std::array<int32_t, kPermutationRows * kPermutationColumns>& PermutationTable() {
  static const std::array<int32_t, kPermutationRows* kPermutationColumns> table = {
#include "scanners/audio/permutation_table.inc"
  };
  return table;
}

bool ExtractTopWavelets(const float* magnitudes, TWaveletBits& bits) {
  std::array<float, kMagnitudes> m;
  std::copy(magnitudes, magnitudes + kMagnitudes, m.begin());
  double scratch[kRows];
  // Column c starts at element c with stride 32, and row r starts at r * 32 with stride 1. A
  // scratch of kRows doubles is large enough for both passes.
  for (size_t c = 0; c < kColumns; ++c) Haar(m.data() + c, kRows, kColumns, scratch);
  for (size_t r = 0; r < kRows; ++r) Haar(m.data() + r * kColumns, kColumns, 1, scratch);

  std::array<uint16_t, kMagnitudes> order;
  for (size_t i = 0; i < kMagnitudes; ++i) order[i] = static_cast<uint16_t>(i);
  // Only which 200 are the largest matters, not their order; ties go to the
  // lower position so that every run picks the same set.
  auto larger = [&](uint16_t a, uint16_t b) {
    const float fa = std::fabs(m[a]), fb = std::fabs(m[b]);
    return fa != fb ? fa > fb : a < b;
  };
  // After this call the first 200 entries of `order` hold the 200 largest coefficients, in no
  // particular order among themselves.
  std::nth_element(order.begin(), order.begin() + kTopWavelets, order.end(), larger);
  bits.fill(0);
  bool any = false;
  for (size_t i = 0; i < kTopWavelets; ++i) {
    const size_t k = order[i];
    if (m[k] == 0.0f) continue;
    // For example, a positive coefficient at k = 5 sets bit 10 of bits[0], and a negative one at k
    // = 100 sets bit 201, which is bit 9 of bits[3].
    const size_t bit = m[k] > 0 ? 2 * k : 2 * k + 1;
    bits[bit / 64] |= uint64_t{1} << (bit % 64);
    any = true;
  }
  return any;
}

std::vector<uint8_t> GetSignature(const TWaveletBits& bits, size_t count) {
  if (count > kPermutationRows) {
    throw std::invalid_argument("TBass.GetSignature: Count should not exceed " +
                                std::to_string(kPermutationRows));
  }
  const auto& table = PermutationTable();
  // Column indices run from 0 to 254, so 255 can only mean that no column of the row matched.
  std::vector<uint8_t> out(count, 255);
  for (size_t r = 0; r < count; ++r) {
    const int32_t* row = table.data() + r * kPermutationColumns;
    for (size_t j = 0; j < kPermutationColumns; ++j) {
      const auto p = static_cast<size_t>(row[j]);
      if ((bits[p / 64] >> (p % 64)) & 1) {
        out[r] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
  return out;
}

void AppendSignature(const std::vector<uint8_t>& signature, TFingerprint& fingerprint) {
  // Bytes after the last full group of four are dropped. Bytes 1, 2, 3, 4 become 0x04030201, so
  // 100 bytes give 25 integers.
  for (size_t i = 0; i + 4 <= signature.size(); i += 4) {
    const uint32_t v = uint32_t{signature[i]} | uint32_t{signature[i + 1]} << 8 |
                       uint32_t{signature[i + 2]} << 16 | uint32_t{signature[i + 3]} << 24;
    fingerprint.FHashes.push_back(static_cast<int32_t>(v));
  }
}

double GetSimilarity(const TFingerprint& a, const TFingerprint& b) {
  const size_t n = std::min(a.FHashes.size(), b.FHashes.size());
  if (n == 0) return 0;
  size_t equal = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t x = static_cast<uint32_t>(a.FHashes[i]) ^ static_cast<uint32_t>(b.FHashes[i]);
    // Each zero byte of the XOR is an equal byte. For 0x04030201 against 0x04FF0201 the XOR is
    // 0x00FC0000, which gives three equal bytes out of four.
    equal += ((x & 0xFFu) == 0) + ((x & 0xFF00u) == 0) + ((x & 0xFF0000u) == 0) +
             ((x & 0xFF000000u) == 0);
  }
  return static_cast<double>(equal) / static_cast<double>(4 * n);
}

int CompareFingerprints(const TFingerprint& a, const TFingerprint& b, double threshold) {
  if (GetSimilarity(a, b) >= threshold) return 0;
  const size_t n = std::min(a.FHashes.size(), b.FHashes.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.FHashes[i] != b.FHashes[i]) {
      // The difference wraps: for a = 1 and b = 3 the result is 0xFFFFFFFE, which reads as -2.
      return static_cast<int32_t>(static_cast<uint32_t>(a.FHashes[i]) -
                                  static_cast<uint32_t>(b.FHashes[i]));
    }
  }
  const auto diff = static_cast<int64_t>(a.FHashes.size()) - static_cast<int64_t>(b.FHashes.size());
  return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

}  // namespace nrv::audio
