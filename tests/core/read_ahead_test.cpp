// First blocks read while the walk goes on: every small file whose size the
// walk met twice is read then, nothing else is, the groups are the ones the
// preparation alone finds, and the digests reach the cache as theirs do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/app_data.h"
#include "engine/file_mask.h"
#include "scan_test_support.h"
#include "scanners/file_hasher.h"
#include "scanners/scanner_bbb.h"
#include "scanners/scanner_sha256.h"

#include <zlib.h>

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

uint64_t FilesReadAhead(TScanEngine& engine) {
  if (auto sha = std::dynamic_pointer_cast<TScannerSHA256>(engine.GetScanner()))
    return sha->FilesReadAhead();
  auto bytes = std::dynamic_pointer_cast<TScannerBBB>(engine.GetScanner());
  return bytes ? bytes->FilesReadAhead() : 0;
}

uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                     reinterpret_cast<const Bytef*>(data.data()),
                                     static_cast<uInt>(data.size())));
}

// `count` files of three sizes, two contents each, in four folders (six groups
// of count/6); five files of sizes met once; an equal pair too large to be read
// ahead. Returns the groups they make.
G WriteSmallSets(TTempDir& files, int count) {
  G expected(6);
  for (int i = 0; i < count; ++i) {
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
  return expected;
}

void SortGroups(G& groups) {
  for (auto& g : groups) std::sort(g.begin(), g.end());
  std::sort(groups.begin(), groups.end());
}

TEST(ReadAhead, ReadsTheRepeatedSmallSizesAndChangesNoGroup) {
  TTempDir files, cache_dir;
  G expected = WriteSmallSets(files, 300);
  SortGroups(expected);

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

// Names the file masks leave out are not read ahead (the file tests drop them
// after the walk), and the groups of the names they let in stay as they are.
TEST(ReadAhead, NamesTheMasksLeaveOutAreNotRead) {
  TTempDir files;
  const G all = WriteSmallSets(files, 300);
  struct TCase {
    const char* include;
    const char* exclude;
    uint64_t read;
  };
  const TCase cases[] = {
      {"*.*", "", 300}, {"*.txt", "", 0}, {"*.*", " ; *.dat", 0}, {"f?.dat; f??.dat", "", 100}};
  for (const int mode : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", " + c.include + " / " +
                   c.exclude);
      G expected;
      for (const auto& group : all) {
        std::vector<std::string> in;
        for (const auto& path : group) {
          const std::string name = path.substr(path.rfind('/') + 1);
          if (MatchesAnyFileMask(c.include, name) && !MatchesAnyFileMask(c.exclude, name))
            in.push_back(path);
        }
        if (in.size() > 1) expected.push_back(in);
      }
      SortGroups(expected);
      TScanEngine engine;
      RegisterScanModes(engine);
      auto config = ConfigFor({files.Path()});
      config.IncludeMasks = c.include;
      config.ExcludeMasks = c.exclude;
      RunScan(engine, mode, config);
      EXPECT_EQ(GroupNames(engine), expected);
      EXPECT_EQ(FilesReadAhead(engine), c.read);
    }
  }
}

// A small file is hashed whole by its first read, but keeps only the first
// bytes of that digest: the whole one is read again only where another file of
// its size shares them, and still reaches the cache for every file.
TEST(ReadAhead, SmallFilesKeepTheirWholeDigestWhereItIsNeededAndCacheItForAll) {
  TTempDir files, cache_dir;
  G expected = WriteSmallSets(files, 60);
  SortGroups(expected);
  const std::string alone = files.WriteFile("alone.dat", "c");  // a size that others have
  ASSERT_TRUE(AppData().SetDatabase(cache_dir / "cache.data"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  for (const bool cache : {false, true, true}) {
    SCOPED_TRACE(cache ? "with the cache" : "without the cache");
    TScanEngine engine;
    RegisterScanModes(engine);
    auto config = ConfigFor({files.Path()});
    config.CacheFileInfo = cache;
    RunScan(engine, 0, config);
    EXPECT_EQ(GroupNames(engine), expected);
    for (const auto& g : engine.GetGroups()) {
      for (const auto& f : g->Files()) {
        const std::string content = platform::testing::ReadAll(f->GetFullName());
        EXPECT_EQ(AsLocalFile(f)->ScanContentDigest(), Sha256Hex(content.data(), content.size()))
            << f->GetFullName();
      }
    }
  }
  struct stat st {};
  ASSERT_EQ(stat(alone.c_str(), &st), 0);
  EXPECT_EQ(AppData().FindFileHash({alone, st.st_size, TDateTime::FromTimespec(st.st_mtim),
                                    TDateTime::FromTimespec(st.st_ctim),
                                    static_cast<uint64_t>(st.st_ino)}),
            Sha256Hex("c", 1));
  AppData().Close();
}

TEST(ReadAhead, TheByteModeTellsFilesApartByChecksumAndComparesTheRestByteForByte) {
  TTempDir files;
  G expected = WriteSmallSets(files, 120);
  // Two contents of one size with one CRC-32: the checksum read beside the walk
  // cannot tell them apart, the bytes must. The copy of the first is its only
  // duplicate; a second pair of that kind has none.
  const std::string plain(64, 'a');
  const std::string twin = std::string("\x20\x67\x10\xba\x60", 5) + std::string(59, 'a');
  ASSERT_NE(plain, twin);
  ASSERT_EQ(Crc32(plain), Crc32(twin));
  expected.push_back(
      {files.WriteFile("crc_plain.dat", plain), files.WriteFile("crc_plain copy.dat", plain)});
  files.WriteFile("crc_twin.dat", twin);
  std::string plain2 = plain + "z", twin2 = twin + "z";
  ASSERT_EQ(Crc32(plain2), Crc32(twin2));
  files.WriteFile("crc2_plain.dat", plain2);
  files.WriteFile("crc2_twin.dat", twin2);
  SortGroups(expected);

  for (const bool names_compared : {false, true}) {
    SCOPED_TRACE(names_compared ? "names compared: no read-ahead" : "read-ahead");
    TScanEngine engine;
    RegisterScanModes(engine);
    auto config = ConfigFor({files.Path()});
    config.IncludeExtension = names_compared;
    RunScan(engine, 1, config);
    EXPECT_EQ(GroupNames(engine), expected);
    // The small files of repeated sizes: 120, 3 and 2 of them.
    EXPECT_EQ(FilesReadAhead(engine), names_compared ? 0u : 125u);
  }
}

}  // namespace
}  // namespace nrv::testing
