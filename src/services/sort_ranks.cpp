/*
 * Turns item texts into dense ranks: it sorts indices into texts by their bytes, gives equal
 * neighbours one rank, frees the texts and maps each item's text index to its rank.
 */
#include "services/sort_ranks.h"

#include <algorithm>
#include <numeric>

namespace nrv {

std::vector<uint32_t> RanksByBytes(std::vector<std::string> texts, std::vector<uint32_t> of_item) {
  std::vector<uint32_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
  std::vector<uint32_t> rank_of(texts.size());
  uint32_t rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // Example: texts {"b","a","b"} sort to "a" first, so "a" gets rank 0 and both "b" get rank 1.
    if (i > 0 && texts[order[i]] != texts[order[i - 1]]) ++rank;
    rank_of[order[i]] = rank;
  }
  // Swapping with an empty vector releases the texts' memory before the result is built.
  std::vector<std::string>().swap(texts);
  for (uint32_t& r : of_item) r = rank_of[r];
  return of_item;
}

}  // namespace nrv
