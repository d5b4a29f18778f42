#pragma once
// Sorting a long list by a text: each item's text becomes a dense rank (equal
// texts share one, ranks ordered as the texts' bytes are), so that the sort
// itself compares four-byte numbers and holds no text per item.
#include <cstdint>
#include <string>
#include <vector>

namespace nrv {

// `texts` are distinct or not; `of_item[i]` is the index in `texts` of item i's
// text. Returns each item's rank. `texts` is consumed (freed before returning).
std::vector<uint32_t> RanksByBytes(std::vector<std::string> texts, std::vector<uint32_t> of_item);

}  // namespace nrv
