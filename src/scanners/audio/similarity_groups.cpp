/*
 * Groups recordings in three steps. An index buckets each fingerprint's leading signature integers
 * by position, and two items sharing a value in one bucket become a candidate pair. Each distinct
 * candidate pair whose full similarity reaches the threshold is then joined in a union-find
 * structure, where every group's root is its smallest item number.
 */
#include "scanners/audio/similarity_groups.h"

#include <algorithm>
#include <numeric>

namespace nrv::audio {

TDisjointSets::TDisjointSets(size_t n) : parent_(n) {
  std::iota(parent_.begin(), parent_.end(), 0u);
}

uint32_t TDisjointSets::Find(uint32_t x) {
  while (parent_[x] != x) {
    // Path halving points each visited node at its grandparent, which shortens later searches.
    parent_[x] = parent_[parent_[x]];
    x = parent_[x];
  }
  return x;
}

void TDisjointSets::Union(uint32_t a, uint32_t b) {
  a = Find(a);
  b = Find(b);
  if (a == b) return;
  // The smaller number becomes the root: the result does not depend on the
  // order in which pairs are joined.
  if (b < a) std::swap(a, b);
  parent_[b] = a;
}

void JoinSimilar(const std::vector<const TFingerprint*>& prints, double threshold,
                 TDisjointSets& sets, TSimilarityStats* stats, const std::function<bool()>& stop) {
  // One bucket per (frame, integer position): the integer's value and the item.
  constexpr size_t kBuckets = kIndexedFrames * kIntsPerFrame;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> buckets(kBuckets);
  for (uint32_t item = 0; item < prints.size(); ++item) {
    const TFingerprint* p = prints[item];
    if (!p) continue;
    // Only the first 16 frames (400 integers) are indexed. The integer at position k goes to
    // bucket k, so an item appears at most once in each bucket.
    const size_t ints = std::min(p->FHashes.size(), kBuckets);
    for (size_t k = 0; k < ints; ++k) {
      buckets[k].emplace_back(static_cast<uint32_t>(p->FHashes[k]), item);
    }
  }
  std::vector<uint64_t> pairs;
  for (auto& bucket : buckets) {
    std::sort(bucket.begin(), bucket.end());
    for (size_t a = 0; a < bucket.size();) {
      size_t b = a + 1;
      while (b < bucket.size() && bucket[b].first == bucket[a].first) ++b;
      // Sorting by (value, item) makes a run's items ascending and distinct, so each pair stores
      // the lower item in its high half. A run of three items gives three pairs, and a run of more
      // than 256 gives none.
      if (b - a >= 2 && b - a <= kMaxItemsPerKey) {
        for (size_t i = a; i < b; ++i) {
          for (size_t j = i + 1; j < b; ++j) {
            pairs.push_back(uint64_t{bucket[i].second} << 32 | bucket[j].second);
          }
        }
      }
      a = b;
    }
    bucket.clear();
    bucket.shrink_to_fit();
    if (stop && stop()) return;
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  if (stats) stats->candidate_pairs += pairs.size();
  size_t done = 0;
  for (uint64_t pair : pairs) {
    const auto a = static_cast<uint32_t>(pair >> 32), b = static_cast<uint32_t>(pair);
    // A pair already joined through other pairs needs no comparison, because joining is
    // transitive.
    if (sets.Find(a) == sets.Find(b)) continue;
    if (stats) ++stats->comparisons;
    if (GetSimilarity(*prints[a], *prints[b]) >= threshold) sets.Union(a, b);
    if ((++done & 4095) == 0 && stop && stop()) return;
  }
}

}  // namespace nrv::audio
