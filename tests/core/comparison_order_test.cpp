// Modes 0 and 1 put the prepared files in order from their digests or content
// classes alone; that order must be the one the pairwise comparison gives, or
// groups would split, merge or change their order and their kept copies. Names
// that take part in the comparison (here: one extension for every file, so
// that they change nothing) make the engine sort pairwise, which gives the
// reference for mode 0; mode 1's classes are numbered as the reading meets
// them, so its order is checked against a pairwise sort of the same items.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "scan_test_support.h"
#include "scanners/scanner_bbb.h"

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

TEST(ComparisonOrder, ClassOrderEqualsThePairwiseByteComparison) {
  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(1);
  auto scanner = std::dynamic_pointer_cast<TScannerBBB>(engine.GetScanner());
  ASSERT_TRUE(scanner);
  std::mt19937 random(11);
  std::vector<TLocalFolderPtr> folders;
  for (int i = 0; i < 3; ++i)
    folders.push_back(std::make_shared<TLocalFolder>("/f" + std::to_string(i) + "/"));
  // Runs of one size, largest first as the engine hands them over, with few
  // classes each; at most one file of a run is left without a class.
  std::vector<IFileInfoPtr> owned;
  std::vector<IFileInfo*> files;
  for (int size = 40; size > 0; --size) {
    const int members = 1 + static_cast<int>(random() % 6);
    const bool one_unclassed = random() % 4 == 0;
    for (int m = 0; m < members; ++m) {
      TLocalEntryInfo entry;
      entry.name = "n" + std::to_string(files.size());
      entry.size = size;
      entry.mode = S_IFREG | 0644;
      auto item = folders[random() % folders.size()]->MakeItem<TFileBBB>(entry);
      if (!(one_unclassed && m == 0)) item->SetContentClass(1 + random() % 3 + 10 * size);
      owned.push_back(item);
      files.push_back(item.get());
    }
  }
  std::vector<IFileInfo*> pairwise = files;
  std::stable_sort(pairwise.begin(), pairwise.end(),
                   [&](IFileInfo* a, IFileInfo* b) { return scanner->CompareFiles(*a, *b) < 0; });
  const std::vector<uint32_t> order = scanner->PreparedOrder(files);
  ASSERT_EQ(order.size(), files.size());
  std::vector<IFileInfo*> by_class;
  for (uint32_t i : order) by_class.push_back(files[i]);
  EXPECT_EQ(by_class, pairwise);

  // Two files of one size without a class: only reading them can order them.
  TLocalEntryInfo entry;
  entry.size = 1;
  entry.mode = S_IFREG | 0644;
  entry.name = "x";
  owned.push_back(folders[0]->MakeItem<TFileBBB>(entry));
  entry.name = "y";
  owned.push_back(folders[0]->MakeItem<TFileBBB>(entry));
  files.push_back(owned[owned.size() - 2].get());
  files.push_back(owned.back().get());
  EXPECT_TRUE(scanner->PreparedOrder(files).empty());
}

TEST(ComparisonOrder, EqualChecksumsOfWholeFilesDoNotMakeThemEqual) {
  // Two files of one size, each read to its end before (by comparisons with
  // other files) and left without a class: their checksums are all that is
  // known. Where they agree, only the bytes may say the files are equal.
  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(1);
  auto scanner = std::dynamic_pointer_cast<TScannerBBB>(engine.GetScanner());
  ASSERT_TRUE(scanner);
  TTempDir dir;
  TScanConfig config = ConfigFor({dir.Path()});
  config.IncludeFileName = false;
  config.IncludeExtension = false;
  engine.InitializeScan(config);
  auto folder = std::make_shared<TLocalFolder>(dir.Path() + "/");
  auto item = [&](const std::string& name, const std::string& body) {
    const std::string path = dir.WriteFile(name, body);
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    TLocalEntryInfo entry;
    entry.name = name;
    entry.size = st.st_size;
    entry.modified = TDateTime::FromTimespec(st.st_mtim);
    entry.changed = TDateTime::FromTimespec(st.st_ctim);
    entry.mode = st.st_mode;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    auto f = folder->MakeItem<TFileBBB>(entry);
    f->SetHash(0x1234);  // the same checksum for all, as a collision would give
    return f;
  };
  // (A comparison that reads a file keeps its true checksum: each pair is new.)
  auto a = item("a", "first file, some bytes");
  auto b = item("b", "other file, some bytes");
  EXPECT_NE(scanner->CompareFiles(*a, *b), 0);
  EXPECT_EQ(scanner->CompareFiles(*a, *b), -scanner->CompareFiles(*b, *a));
  auto c = item("c", "first file, some bytes");
  auto d = item("d", "first file, some bytes");
  EXPECT_EQ(scanner->CompareFiles(*c, *d), 0);
}

}  // namespace
}  // namespace nrv::testing
