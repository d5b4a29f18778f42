// First blocks read while the walk goes on: every small file whose size the
// walk met twice is read then, nothing else is, the groups are the ones the
// preparation alone finds, and the digests reach the cache as theirs do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/app_data.h"
#include "scan_test_support.h"
#include "scanners/scanner_sha256.h"

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

uint64_t FilesReadAhead(TScanEngine& engine) {
  auto scanner = std::dynamic_pointer_cast<TScannerSHA256>(engine.GetScanner());
  return scanner ? scanner->FilesReadAhead() : 0;
}

TEST(ReadAhead, ReadsTheRepeatedSmallSizesAndChangesNoGroup) {
  TTempDir files, cache_dir;
  // 300 files of three sizes, two contents each: six groups of 50. Five files
  // of sizes met once, and an equal pair too large to be read ahead.
  G expected(6);
  for (int i = 0; i < 300; ++i) {
    const std::string folder = "d" + std::to_string(i % 4);
    if (i < 4) files.MakeDir(folder);
    const int size = i % 3 + 1, variant = (i / 3) % 2;
    expected[static_cast<size_t>(size - 1) * 2 + static_cast<size_t>(variant)].push_back(
        files.WriteFile(folder + "/f" + std::to_string(i) + ".dat",
                        std::string(static_cast<size_t>(size), variant ? 'b' : 'a')));
  }
  for (int i = 0; i < 5; ++i)
    files.WriteFile("u" + std::to_string(i) + ".dat", std::string(10 + i, 'u'));
  const std::string large(70'000, 'L');
  expected.push_back({files.WriteFile("large1.dat", large), files.WriteFile("large2.dat", large)});
  for (auto& g : expected) std::sort(g.begin(), g.end());
  std::sort(expected.begin(), expected.end());

  ASSERT_TRUE(AppData().SetDatabase(cache_dir / "cache.data"));
  // Digests are cached only for files last changed two seconds before the read.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (const bool names_compared : {false, true}) {
    SCOPED_TRACE(names_compared ? "names compared: no read-ahead" : "read-ahead");
    TScanEngine engine;
    RegisterScanModes(engine);
    auto config = ConfigFor({files.Path()});
    config.CacheFileInfo = !names_compared;
    // One extension for every file: the names change no group, but make the
    // size alone no reason to read.
    config.IncludeExtension = names_compared;
    RunScan(engine, 0, config);
    EXPECT_EQ(GroupNames(engine), expected);
    EXPECT_EQ(FilesReadAhead(engine), names_compared ? 0u : 300u);
  }
  struct stat st {};
  const std::string& small = expected.front().front();
  ASSERT_EQ(stat(small.c_str(), &st), 0);
  EXPECT_FALSE(
      AppData()
          .FindFileHash({small, st.st_size, TDateTime::FromTimespec(st.st_mtim),
                         TDateTime::FromTimespec(st.st_ctim), static_cast<uint64_t>(st.st_ino)})
          .empty());
  AppData().Close();
}

}  // namespace
}  // namespace nrv::testing
