#pragma once
// Which recordings sound alike. "Similar" is not transitive (A like B and B like
// C does not make A like C), so no sort can group by it: groups are the
// connected components of the pairs whose similarity reaches the threshold.
// Candidate pairs come from an index of the frames' signature integers, so that
// a large collection needs a small share of all the pairwise comparisons.
#include <cstdint>
#include <functional>
#include <vector>

#include "scanners/audio/fingerprint.h"

namespace nrv::audio {

// Union-find over items 0..n-1.
class TDisjointSets {
 public:
  explicit TDisjointSets(size_t n);
  uint32_t Find(uint32_t x);
  void Union(uint32_t a, uint32_t b);
  size_t Size() const { return parent_.size(); }

 private:
  std::vector<uint32_t> parent_;
};

struct TSimilarityStats {
  // Distinct pairs the index proposed.
  size_t candidate_pairs = 0;
  // Pairs compared in full (candidates not already joined through others).
  size_t comparisons = 0;
};

// How many leading frames of each fingerprint the index holds, and the most
// items one index key may name before it counts as too common to tell anything.
constexpr size_t kIndexedFrames = 16;
constexpr size_t kMaxItemsPerKey = 256;

// Joins in `sets` every two items whose fingerprints' similarity reaches
// `threshold` (0..1). Items with an empty fingerprint (null or no frames) join
// nothing. A pair is proposed when the two share one signature integer at the
// same place of the same frame among the first frames; at the similarities
// this mode looks for, a pair shares dozens of them. `stop` is asked now and
// then; when it answers true the joining ends early.
void JoinSimilar(const std::vector<const TFingerprint*>& prints, double threshold,
                 TDisjointSets& sets, TSimilarityStats* stats = nullptr,
                 const std::function<bool()>& stop = {});

}  // namespace nrv::audio
