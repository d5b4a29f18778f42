// Mode 0 puts the prepared files in order from their digests alone; that order
// must be the one the pairwise comparison gives, or groups would split, merge
// or change their order and their kept copies. Names that take part in the
// comparison (here: one extension for every file, so that they change
// nothing) make the engine sort pairwise, which gives the reference.
#include <gtest/gtest.h>

#include <random>

#include "scan_test_support.h"

namespace nrv::testing {
namespace {

// Every group in the engine's order, each with its members in order.
std::vector<std::vector<std::string>> OrderedGroups(TScanEngine& engine) {
  std::vector<std::vector<std::string>> out;
  for (const auto& g : engine.GetGroups()) {
    out.emplace_back();
    for (const auto& f : g->Files()) out.back().push_back(f->GetFullName());
  }
  return out;
}

TEST(ComparisonOrder, DigestOrderEqualsThePairwiseComparison) {
  TTempDir files;
  std::mt19937 random(7);
  // Few sizes and few contents per size, so that sizes repeat with different
  // contents; the long ones share their first block and differ after it.
  const std::string head(4096, 'p');
  for (int i = 0; i < 240; ++i) {
    const std::string folder = "d" + std::to_string(i % 7);
    if (i < 7) files.MakeDir(folder);
    const int size = static_cast<int>(random() % 5) + 1;
    const std::string body(static_cast<size_t>(size), static_cast<char>('a' + random() % 3));
    const bool long_one = random() % 3 == 0;
    files.WriteFile(folder + "/f" + std::to_string(i) + ".dat", long_one ? head + body : body);
  }
  std::vector<std::vector<std::string>> by_order[2];
  for (const bool pairwise : {false, true}) {
    TScanEngine engine;
    RegisterScanModes(engine);
    auto config = ConfigFor({files.Path()});
    config.IncludeExtension = pairwise;
    RunScan(engine, 0, config);
    by_order[pairwise] = OrderedGroups(engine);
  }
  EXPECT_GT(by_order[0].size(), 20u);
  EXPECT_EQ(by_order[0], by_order[1]);
}

}  // namespace
}  // namespace nrv::testing
