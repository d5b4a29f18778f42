// The fingerprint arithmetic and the grouping by similarity, on made-up data.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>

#include "scanners/audio/fingerprint.h"
#include "scanners/audio/music_tags.h"
#include "scanners/audio/similarity_groups.h"

namespace nrv::audio {
namespace {

TEST(AudioFingerprint, PermutationTableHasItsShapeAndFixedRowBeginnings) {
  const auto& t = PermutationTable();
  const std::vector<std::vector<int32_t>> prefixes = {
      {845, 3089, 6001, 525, 2795, 2599, 7011, 623},
      {1670, 2562, 2370, 4099, 610, 624, 2703, 8003},
      {5328, 330, 1895, 3307, 7723, 3592, 7263, 1334}};
  for (size_t r = 0; r < prefixes.size(); ++r) {
    EXPECT_TRUE(std::equal(prefixes[r].begin(), prefixes[r].end(), t.begin() + r * 255)) << r;
  }
  for (size_t r = 0; r < kPermutationRows; ++r) {
    std::set<int32_t> row(t.begin() + r * 255, t.begin() + (r + 1) * 255);
    EXPECT_EQ(row.size(), 255u) << "row " << r;
    EXPECT_GE(*row.begin(), 0);
    EXPECT_LT(*row.rbegin(), 8192);
  }
}

TEST(AudioFingerprint, SignatureOfNoBitsIsAll255AndCountIsLimited) {
  TWaveletBits none{};
  EXPECT_EQ(GetSignature(none, 100), std::vector<uint8_t>(100, 255));
  EXPECT_THROW(GetSignature(none, 201), std::invalid_argument);
  // The byte is the first column of the row whose position is set.
  TWaveletBits bits{};
  const int32_t pos = PermutationTable()[3];  // row 0, column 3: 525
  bits[static_cast<size_t>(pos) / 64] |= uint64_t{1} << (pos % 64);
  EXPECT_EQ(GetSignature(bits, 1)[0], 3);
}

TEST(AudioFingerprint, SilentFrameSetsNoBitAndLoudOneSets200) {
  std::vector<float> m(kMagnitudes, 0.0f);
  TWaveletBits bits;
  EXPECT_FALSE(ExtractTopWavelets(m.data(), bits));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (auto& v : m) v = u(rng);
  ASSERT_TRUE(ExtractTopWavelets(m.data(), bits));
  size_t set = 0;
  for (uint64_t w : bits) set += static_cast<size_t>(__builtin_popcountll(w));
  EXPECT_EQ(set, kTopWavelets);
}

TEST(AudioFingerprint, FortyAndFiftyIntegersCompareOverForty) {
  TFingerprint a, b;
  for (int i = 0; i < 50; ++i) a.FHashes.push_back(0x01010101 * (i + 1));
  b.FHashes.assign(a.FHashes.begin(), a.FHashes.begin() + 40);
  // 160 bytes compared; make 32 of them differ: 128 equal = 80 %.
  for (int i = 0; i < 32; ++i) b.FHashes[static_cast<size_t>(i)] ^= 0x000000FF;
  EXPECT_DOUBLE_EQ(GetSimilarity(a, b), 0.8);
  EXPECT_EQ(CompareFingerprints(a, b, 0.8), 0);
  b.FHashes[32] ^= 0x0000FF00;  // 127 equal
  EXPECT_NE(CompareFingerprints(a, b, 0.8), 0);
  EXPECT_EQ(-CompareFingerprints(a, b, 0.8) > 0, CompareFingerprints(b, a, 0.8) > 0);
  EXPECT_EQ(GetSimilarity(a, TFingerprint{}), 0.0);
}

TEST(AudioFingerprint, PlayTimeAndBitRateAsText) {
  struct {
    double seconds, kbps;
    const char *duration, *bitrate;
  } cases[] = {{65, 128.4, "1:05", "128 kbps"},
               {3725, 1411.2, "1:02:05", "1411 kbps"},
               {5.9, 0, "0:05", "0 kbps"}};
  for (const auto& c : cases) {
    TAudioAnalysis a;
    a.opened = true;
    a.seconds = c.seconds;
    a.bitrate_kbps = c.kbps;
    TMusicTagsInfo tags;
    SetStreamTags(a, tags);
    EXPECT_EQ(tags.FDuration, c.duration);
    EXPECT_EQ(tags.FBitRate, c.bitrate);
    EXPECT_TRUE(tags.FError.empty());
  }
}

// A fingerprint of `frames` random frames.
TFingerprint RandomPrint(std::mt19937& rng, size_t frames) {
  TFingerprint p;
  std::uniform_int_distribution<int32_t> d;
  for (size_t i = 0; i < frames * kIntsPerFrame; ++i) p.FHashes.push_back(d(rng));
  return p;
}

// `share` of the bytes of `base`, the others changed.
TFingerprint Like(const TFingerprint& base, double share, std::mt19937& rng) {
  TFingerprint p = base;
  std::uniform_real_distribution<double> u(0, 1);
  for (auto& v : p.FHashes) {
    for (int byte = 0; byte < 4; ++byte) {
      if (u(rng) >= share) v ^= static_cast<int32_t>(0x55u << (8 * byte));
    }
  }
  return p;
}

// A is like B and B like C, but A is not like C: similarity is no equivalence.
// A sort puts C's and A's neighbours between them in one order and not in
// another; the components do not depend on the order.
TEST(AudioSimilarity, ChainOfSimilarRecordingsIsOneGroupInEveryOrder) {
  TFingerprint b;
  for (int i = 0; i < 100; ++i) b.FHashes.push_back(0x10203040 + i);
  TFingerprint a = b, c = b;
  // A differs from B in the first byte of 60 integers, C in the second byte of
  // 60 others: each is 85 % like B and 70 % like the other.
  for (size_t i = 0; i < 60; ++i) a.FHashes[i] ^= 0x000000FF;
  for (size_t i = 40; i < 100; ++i) c.FHashes[i] ^= 0x0000FF00;
  ASSERT_GE(GetSimilarity(a, b), 0.8);
  ASSERT_GE(GetSimilarity(b, c), 0.8);
  ASSERT_LT(GetSimilarity(a, c), 0.8);
  TFingerprint other;
  for (int i = 0; i < 100; ++i) other.FHashes.push_back(0x7F000000 - i * 977);
  std::vector<const TFingerprint*> items = {&a, &b, &c, &other};
  std::vector<size_t> perm = {0, 1, 2, 3};
  do {
    std::vector<const TFingerprint*> ordered;
    for (size_t k : perm) ordered.push_back(items[k]);
    TDisjointSets sets(4);
    JoinSimilar(ordered, 0.8, sets);
    auto pos = [&](size_t item) {
      return static_cast<uint32_t>(std::find(perm.begin(), perm.end(), item) - perm.begin());
    };
    EXPECT_EQ(sets.Find(pos(0)), sets.Find(pos(1)));
    EXPECT_EQ(sets.Find(pos(1)), sets.Find(pos(2)));
    EXPECT_NE(sets.Find(pos(3)), sets.Find(pos(0)));
  } while (std::next_permutation(perm.begin(), perm.end()));
}

// 10,000 recordings hold 50 million pairs; the index proposes a tiny share of
// them and still finds every planted pair, down to the lowest sensitivity.
TEST(AudioSimilarity, IndexFindsSimilarPairsAmongTenThousandWithFewComparisons) {
  std::mt19937 rng(11);
  std::vector<TFingerprint> prints;
  const size_t kItems = 10000, kPlanted = 200;
  for (size_t i = 0; i < kItems - kPlanted; ++i) prints.push_back(RandomPrint(rng, 4));
  for (size_t i = 0; i < kPlanted; ++i) prints.push_back(Like(prints[i], 0.6, rng));
  std::vector<const TFingerprint*> ptrs;
  for (const auto& p : prints) ptrs.push_back(&p);
  TDisjointSets sets(ptrs.size());
  TSimilarityStats stats;
  JoinSimilar(ptrs, 0.5, sets, &stats);
  size_t similar = 0, found = 0;
  for (size_t i = 0; i < kPlanted; ++i) {
    const size_t twin = kItems - kPlanted + i;
    if (GetSimilarity(prints[i], prints[twin]) < 0.5) continue;
    ++similar;
    found += sets.Find(static_cast<uint32_t>(i)) == sets.Find(static_cast<uint32_t>(twin)) ? 1 : 0;
  }
  EXPECT_GT(similar, kPlanted * 9 / 10);
  EXPECT_EQ(found, similar);
  EXPECT_LT(stats.comparisons, 50000u) << "of " << kItems * (kItems - 1) / 2 << " pairs";
}

}  // namespace
}  // namespace nrv::audio
