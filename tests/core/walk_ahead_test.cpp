// The folders read ahead of the walk: what the helper hands over is the very
// folder's listing and its files' status; a folder it never started, or one
// that another folder replaced after it was read, is listed by the walk as it
// is; nothing is held open once the walk is over.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "scan_test_support.h"
#include "scanners/local_folder.h"
#include "scanners/scanner_local.h"
#include "scanners/walk_ahead.h"

namespace nrv::testing {
namespace {

size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// Waits until the helper has been through `folder`.
bool ReadAhead(const TLocalFolder& folder) {
  for (int i = 0; i < 5000; ++i) {
    if (folder.look_state.load() == TLocalFolder::kLookReady) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::vector<std::string> Names(const std::vector<TLocalFolder::TEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WalkAhead, HandsOverTheListingAndStatusOfTheFolderItRead) {
  TTempDir dir;
  dir.MakeDir("a");
  dir.MakeDir("a/sub");
  dir.WriteFile("a/x.txt", "abc");
  dir.WriteFile("a/y.txt", "hello");
  const size_t descriptors = OpenDescriptors();
  {
    auto top = std::make_shared<TLocalFolder>(dir.Path());
    ASSERT_TRUE(top->OpenForWalk());
    auto a = std::make_shared<TLocalFolder>(top, "a");
    auto gone = std::make_shared<TLocalFolder>(top, "gone");
    auto never = std::make_shared<TLocalFolder>(top, "a");
    TWalkAhead ahead;
    ahead.Submit(*top, {a, gone});
    ASSERT_TRUE(ReadAhead(*a));
    ASSERT_TRUE(ReadAhead(*gone));

    auto look = ahead.Take(*a);
    ASSERT_TRUE(look);
    struct stat st {};
    ASSERT_EQ(stat((dir.Path() + "/a").c_str(), &st), 0);
    EXPECT_EQ(look->device, st.st_dev);
    EXPECT_EQ(look->inode, st.st_ino);
    EXPECT_EQ(Names(look->entries), (std::vector<std::string>{"sub", "x.txt", "y.txt"}));
    // The status of the files, in the listing's order.
    std::vector<int64_t> sizes;
    size_t at = 0;
    for (const auto& e : look->entries) {
      if (e.type == DT_DIR) continue;
      ASSERT_LT(at, look->status.size());
      EXPECT_EQ(look->status[at].error, 0);
      sizes.push_back(look->status[at++].st.st_size);
      EXPECT_EQ(sizes.back(), e.name == "x.txt" ? 3 : 5);
    }
    EXPECT_EQ(at, look->status.size());
    // Taken once: the walk has it now.
    EXPECT_FALSE(ahead.Take(*a));
    // A folder that could not be read, and one never handed over, are the
    // walk's to read.
    EXPECT_FALSE(ahead.Take(*gone));
    EXPECT_FALSE(ahead.Take(*never));
    EXPECT_EQ(never->look_state.load(), TLocalFolder::kLookTaken);
    ahead.Stop();
    top->EndWalk();
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// The helper read "a"; then "a" was moved away and another folder took its
// name. The walk opens the new one and lists it, not what the helper read.
TEST(WalkAhead, AFolderReplacedAfterItWasReadIsListedAsItIsNow) {
  TTempDir dir;
  dir.MakeDir("a");
  dir.MakeDir("a/old");
  dir.MakeDir("b");
  dir.MakeDir("b/kept");
  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(0);
  auto scanner = engine.GetScanner();
  scanner->Initialize();
  const size_t descriptors = OpenDescriptors();
  {
    auto top = scanner->GetFolder(dir.Path());
    auto subs = scanner->GetFolders(top);
    ASSERT_EQ(subs.size(), 2u);
    for (const auto& sub : subs) ASSERT_TRUE(ReadAhead(*AsLocalFolder(sub)));
    ASSERT_EQ(std::rename((dir.Path() + "/a").c_str(), (dir.Path() + "/a.moved").c_str()), 0);
    dir.MakeDir("a");
    dir.MakeDir("a/new");
    for (const auto& sub : subs) {
      const bool is_a = AsLocalFolder(sub)->EntryName() == "a";
      std::vector<std::string> names;
      for (const auto& f : scanner->GetFolders(sub)) names.push_back(AsLocalFolder(f)->EntryName());
      EXPECT_EQ(names, std::vector<std::string>{is_a ? "new" : "kept"});
      scanner->ScanFolder(sub);
    }
    scanner->FinishWalk();
    scanner->ScanFolder(top);
  }
  scanner->Initialize();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace nrv::testing
