// The checksum cache as a scan uses it: a digest answers only for the exact
// file state it was taken from, a file changed too recently is not cached, and
// a cache that cannot be opened does not stop a scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/app_data.h"
#include "scan_test_support.h"
#include "scanners/digest_preparation.h"

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

// Equal first blocks: the full digests, and so the cache, decide.
const std::string kHead(4096, 'h');

// The cache key of the file as it is now.
TCacheKey KeyOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return TCacheKey{path, static_cast<int64_t>(st.st_size), TDateTime::FromTimespec(st.st_mtim),
                   TDateTime::FromTimespec(st.st_ctim), static_cast<uint64_t>(st.st_ino)};
}

void SetModified(const std::string& path, const timespec& when) {
  timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Rewrites a file's bytes (same length) and puts its modification time back, so
// that size and modification time say nothing changed.
void ChangeContentKeepTime(const std::string& path, const std::string& content) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  SetModified(path, st.st_mtim);
}

class ScanCache : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    RegisterScanModes(engine);
    ASSERT_TRUE(AppData().SetDatabase(cache_dir / "cache.data"));
  }
  void TearDown() override { AppData().Close(); }
  G Scan(const std::string& folder) {
    auto c = ConfigFor({folder});
    c.CacheFileInfo = true;
    RunScan(engine, 0, c);
    return GroupNames(engine);
  }
  // Every case runs twice: with files longer than the first block, whose whole
  // digest comes from a second read, and with files that fit in it, whose first
  // read is the whole file's.
  std::string Content(const std::string& tail) const { return GetParam() ? tail : kHead + tail; }
  TTempDir files, cache_dir;
  TScanEngine engine;
};

// Two files that differ only after their first block, with the same digest put
// into the cache for each: grouped, so the scan took the digests from the cache
// and read neither file to its end. Once a file is touched its row no longer
// answers and it is read.
TEST_P(ScanCache, ACachedDigestStandsInForReadingTheUnchangedFile) {
  auto a = files.WriteFile("a", Content("one tail"));
  auto b = files.WriteFile("b", Content("two tail"));
  const std::string planted(64, 'c');
  AppData().SaveFileHashes({{KeyOf(a), planted}, {KeyOf(b), planted}});
  EXPECT_EQ(Scan(files.Path()), (G{{a, b}}));

  struct stat st {};
  ASSERT_EQ(stat(b.c_str(), &st), 0);
  SetModified(b, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec});
  EXPECT_TRUE(Scan(files.Path()).empty());
}

// A cache row that lies (altered, or damaged in a way its check value cannot
// tell) may make two different files one group; no action takes either away on
// that word alone, even with content verification switched off: the two are
// compared afresh first.
TEST_P(ScanCache, NoFileIsRemovedOnTheWordOfTheCache) {
  auto a = files.WriteFile("a", Content("one tail"));
  auto b = files.WriteFile("b", Content("two tail"));
  const std::string planted(64, 'c');
  AppData().SaveFileHashes({{KeyOf(a), planted}, {KeyOf(b), planted}});
  auto c = ConfigFor({files.Path()});
  c.CacheFileInfo = true;
  c.VerifyFileContents = false;
  RunScan(engine, 0, c);
  ASSERT_EQ(GroupNames(engine), (G{{a, b}}));
  for (const auto& f : engine.GetAllFiles()) f->SetChecked(f->GetFullName() == b);

  for (const bool permanently : {true, false}) {
    engine.DeleteSelected(permanently, nullptr, {});
    ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
    EXPECT_NE(engine.GetLastActionFailures()[0].reason.find("differ"), std::string::npos)
        << engine.GetLastActionFailures()[0].reason;
    std::ifstream in(b);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Content("two tail"));
  }
}

// The real sequence: a scan fills the cache, a file then changes in a way that
// leaves its path, size and modification time as they were, and the next scan
// must not group it with its former twin.
TEST_P(ScanCache, ADigestNeverOutlivesTheFileStateItWasTakenFrom) {
  TTempDir elsewhere;  // same file system, not scanned
  struct Case {
    const char* what;
    std::function<void(const std::string& b)> change;
  } cases[] = {
      {"rewritten with its modification time put back",
       [this](const std::string& b) { ChangeContentKeepTime(b, Content("diff tailX")); }},
      {"another file of the same size and time renamed over it",
       [this, &elsewhere](const std::string& b) {
         struct stat st {};
         ASSERT_EQ(stat(b.c_str(), &st), 0);
         auto y = elsewhere.WriteFile("y", Content("diff tailX"));
         SetModified(y, st.st_mtim);
         ASSERT_EQ(std::rename(y.c_str(), b.c_str()), 0);
       }},
  };
  // One pair of equal files per case, each pair with content of its own.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    files.MakeDir(n);
    pairs.emplace_back(files.WriteFile(n + "/a", Content("same tail" + n)),
                       files.WriteFile(n + "/b", Content("same tail" + n)));
  }
  // A digest is only cached for files last changed over two seconds before they
  // are read; wait that long so that this scan does cache them.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  {
    // Switched off, the cache is not written even for such files.
    auto c = ConfigFor({files.Path()});
    c.CacheFileInfo = false;
    RunScan(engine, 0, c);
    ASSERT_EQ(GroupNames(engine).size(), std::size(cases));
    EXPECT_TRUE(AppData().FindFileHash(KeyOf(pairs[0].first)).empty());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const auto& [a, b] = pairs[i];
    ASSERT_EQ(Scan(files / std::to_string(i)), (G{{a, b}}));
    ASSERT_FALSE(AppData().FindFileHash(KeyOf(b)).empty()) << "the scan cached the digest";

    cases[i].change(b);

    EXPECT_TRUE(Scan(files / std::to_string(i)).empty());
  }
}

// A file whose times are recent (here: in the future) could be written again
// within the same tick of a coarse clock without any of its times changing; its
// digest is used by the scan but not kept.
TEST_P(ScanCache, AFileChangedTooRecentlyIsNotCached) {
  auto a = files.WriteFile("a", Content("same tail"));
  auto b = files.WriteFile("b", Content("same tail"));
  for (const auto& path : {a, b}) SetModified(path, {std::time(nullptr) + 3600, 0});
  EXPECT_EQ(Scan(files.Path()), (G{{a, b}}));
  EXPECT_TRUE(AppData().FindFileHash(KeyOf(a)).empty());
  EXPECT_TRUE(AppData().FindFileHash(KeyOf(b)).empty());
}

TEST_P(ScanCache, SwitchedOffTheCacheIsNotRead) {
  auto a = files.WriteFile("a", Content("one tail"));
  auto b = files.WriteFile("b", Content("two tail"));
  const std::string planted(64, 'c');
  AppData().SaveFileHashes({{KeyOf(a), planted}, {KeyOf(b), planted}});
  auto c = ConfigFor({files.Path()});
  c.CacheFileInfo = false;
  RunScan(engine, 0, c);
  EXPECT_TRUE(GroupNames(engine).empty());
}

TEST_P(ScanCache, UnusableCacheScansOn) {
  // A regular file where the cache's folder should be: no one can create it.
  auto blocker = cache_dir.WriteFile("not-a-folder", "x");
  EXPECT_FALSE(AppData().SetDatabase(blocker + "/cache.data"));
  auto a = files.WriteFile("a", Content("x"));
  auto b = files.WriteFile("b", Content("x"));
  EXPECT_EQ(Scan(files.Path()), (G{{a, b}}));
}

// More small files than one batch of the cache holds, none read beside the walk
// (the extension takes part, so sizes alone make no candidates): the cache is
// asked for each chunk (the later ones while the chunk before is read) and
// takes each chunk's digests. Files of pairs with a digest planted alike are
// grouped only if every chunk was asked; a fresh cache holds every file after
// the scan only if every chunk was written.
TEST(ScanCacheChunks, EveryChunkIsAskedForAndWritten) {
  TTempDir files, cache_dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  constexpr size_t kFiles = 2 * kCacheBatch + 8;
  std::vector<std::string> paths;
  for (size_t i = 0; i < kFiles; ++i) {
    char content[32];
    std::snprintf(content, sizeof content, "file %010zu\n", i);
    if (i % 1024 == 0) files.MakeDir("d" + std::to_string(i / 1024));
    paths.push_back(files.WriteFile(
        "d" + std::to_string(i / 1024) + "/f" + std::to_string(i) + ".dat", content));
  }
  // Files written within the last two seconds are not kept in the cache.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
  auto config = ConfigFor({files.Path()});
  config.CacheFileInfo = true;
  config.IncludeExtension = true;

  ASSERT_TRUE(AppData().SetDatabase(cache_dir.Path() + "/planted.data"));
  std::vector<TCacheEntry> planted;
  for (size_t i = 0; i < kFiles; ++i) {
    char digest[65];
    std::snprintf(digest, sizeof digest, "%064zx", i / 2);
    planted.push_back({KeyOf(paths[i]), digest});
  }
  AppData().SaveFileHashes(planted);
  RunScan(engine, 0, config);
  const G groups = GroupNames(engine);
  ASSERT_EQ(groups.size(), kFiles / 2);
  for (const auto& g : groups) ASSERT_EQ(g.size(), 2u);

  ASSERT_TRUE(AppData().SetDatabase(cache_dir.Path() + "/fresh.data"));
  std::this_thread::sleep_until(settled);
  RunScan(engine, 0, config);
  EXPECT_TRUE(GroupNames(engine).empty());
  std::vector<TCacheKey> keys;
  for (const auto& path : paths) keys.push_back(KeyOf(path));
  const auto hashes = AppData().FindFileHashes(keys);
  EXPECT_EQ(std::count(hashes.begin(), hashes.end(), std::string()), 0);
  AppData().Close();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScanCache, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? "WithinTheFirstBlock" : "PastTheFirstBlock";
});

}  // namespace
}  // namespace nrv::testing
