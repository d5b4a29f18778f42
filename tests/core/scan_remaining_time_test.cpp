// The remaining time a real scan gives while it runs, compared afterwards with
// the time the scan really took: no figure may promise much longer than what
// was left. Nothing here depends on how fast the machine is.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "scan_test_support.h"

namespace nrv::testing {
namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct TSample {
  TClock::time_point at;
  TScanStatus status;
  milliseconds remaining;
};

// Several thousand small files in nested folders (a few hundred of them copies),
// some pairs of larger copies and larger files of one size that differ only
// far into their content, so that every stage has work: the walk, the file
// tests, the first blocks and the whole files.
void MakeTree(const TTempDir& dir) {
  std::mt19937 random(23);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(random());
    return s;
  };
  for (int i = 0; i < 4000; ++i) {
    const std::string folder = "small/" + std::to_string(i % 40) + "/";
    if (i % 40 == i) dir.MakeDir(folder);
    const std::string content = bytes(1000 + random() % 3000);
    dir.WriteFile(folder + std::to_string(i), content);
    if (i % 10 == 0) dir.WriteFile(folder + std::to_string(i) + " copy", content);
  }
  dir.MakeDir("large");
  for (int i = 0; i < 24; ++i) {
    const std::string content = bytes((2u << 20) + static_cast<size_t>(i) * 4096);
    dir.WriteFile("large/" + std::to_string(i), content);
    dir.WriteFile("large/" + std::to_string(i) + " copy", content);
  }
  const std::string same_start = bytes(3u << 20);
  for (int i = 0; i < 8; ++i) {
    dir.WriteFile("large/late " + std::to_string(i), same_start + static_cast<char>('a' + i));
  }
}

TEST(ScanRemainingTime, FiguresStayWithinWhatWasReallyLeft) {
  TTempDir dir;
  MakeTree(dir);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "checksums" : "byte by byte");
    TScanEngine engine;
    RegisterScanModes(engine);
    // Figures as early as the estimate allows, so that this short scan shows some.
    TEstimateRules rules;
    rules.min_elapsed = milliseconds(0);
    rules.min_fraction = 0.1;
    engine.SetEstimateRules(rules);
    engine.SetScanMode(mode);
    engine.InitializeScan(ConfigFor({dir.Path()}));
    engine.StartScan();
    std::vector<TSample> samples;
    while (!engine.WaitForScanFor(milliseconds(0))) {
      const TScanProgressInfo p = engine.GetProgress();
      samples.push_back({TClock::now(), p.Status, p.Remaining});
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The figures speak of the comparison: it is over when the results are built.
    TClock::time_point compared = TClock::now();
    for (const auto& s : samples) {
      if (s.status == TScanStatus::ssFinishing || s.status == TScanStatus::ssSorting) {
        compared = s.at;
        break;
      }
    }
    int shown = 0, too_long = 0;
    const TSample* worst = nullptr;
    milliseconds worst_excess{0};
    for (const auto& s : samples) {
      if (s.remaining.count() == 0) continue;
      ++shown;
      EXPECT_EQ(s.status, TScanStatus::ssProcessing);
      const auto left = std::chrono::duration_cast<milliseconds>(compared - s.at);
      // Generous: a stall of the busy machine early in a stage makes its pace
      // look slow for a while; what was wrong before was off by minutes.
      const milliseconds excess = s.remaining - (4 * left + milliseconds(2000));
      if (excess.count() > 0) ++too_long;
      if (!worst || excess > worst_excess) {
        worst = &s;
        worst_excess = excess;
      }
    }
    ASSERT_GT(shown, 0) << samples.size() << " samples";
    EXPECT_EQ(too_long, 0) << "of " << shown << " figures; the worst: " << worst->remaining.count()
                           << " ms shown with "
                           << std::chrono::duration_cast<milliseconds>(compared - worst->at).count()
                           << " ms left";
    EXPECT_EQ(engine.GetProgress().Remaining.count(), 0);
    EXPECT_EQ(engine.GetGroups().size(), 400u + 24u);
  }
}

}  // namespace
}  // namespace nrv::testing
