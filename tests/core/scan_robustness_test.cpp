// Scans of trees with the things real trees hold: special files, links, loops,
// odd names, unreadable and repeated folders, and stop requests.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/message_bus.h"
#include "engine/messages.h"
#include "scan_test_support.h"

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

TEST(ScanRobustness, SpecialFilesLinksLoopsAndOddNamesScanToTheEnd) {
  TTempDir dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  dir.MakeDir("a");
  dir.MakeDir("b");
  auto f1 = dir.WriteFile("a/one", "payload");
  const std::string odd_name = std::string("b/odd-\xff\xfe-name");
  auto f2 = dir.WriteFile(odd_name, "payload");
  ASSERT_EQ(mkfifo((dir / "a/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("../a", (dir / "b/loop").c_str()), 0);        // a folder link
  ASSERT_EQ(symlink("one", (dir / "a/link-to-one").c_str()), 0);  // a file link
  ASSERT_EQ(symlink("self", (dir / "a/self").c_str()), 0);        // a link loop

  for (bool scan_system : {false, true}) {
    auto c = ConfigFor({dir.Path()});
    c.SkipSysFiles = !scan_system;  // a FIFO is never read, whatever the settings
    for (int mode : {0, 1}) {
      RunScan(engine, mode, c);
      EXPECT_EQ(GroupNames(engine), (G{{f1, f2}})) << "mode " << mode;
    }
  }
}

TEST(ScanRobustness, OverlappingIncludeFoldersListEachFileOnce) {
  TTempDir dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  dir.MakeDir("top/inner");
  auto f1 = dir.WriteFile("top/inner/x", "same");
  auto f2 = dir.WriteFile("top/y", "same");
  auto c = ConfigFor({dir / "top", dir / "top/inner", dir / "top/"});
  RunScan(engine, 0, c);
  EXPECT_EQ(GroupNames(engine), (G{{f1, f2}}));
  EXPECT_EQ(engine.GetProgress().TotalFiles, 2);
}

// The superuser reads any folder. While one of these lives, the calling thread,
// and the threads it starts, obey the permission bits as any user does.
class TWithoutReadOverride {
 public:
  TWithoutReadOverride() {
    if (geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, lowered) == 0;
    EXPECT_TRUE(active_) << "cannot give up the superuser's read rights";
  }
  ~TWithoutReadOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  TWithoutReadOverride(const TWithoutReadOverride&) = delete;
  TWithoutReadOverride& operator=(const TWithoutReadOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// The folder is left out, and said to be: counted, and named with the reason.
// So is a folder that may be read but not searched, whose entries cannot be
// looked at.
TEST(ScanRobustness, UnreadableFolderIsSkippedAndTheRestScanned) {
  TTempDir dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  dir.MakeDir("locked");
  dir.WriteFile("locked/z", "same");
  dir.MakeDir("listed/sub");
  dir.WriteFile("listed/z", "same");
  dir.WriteFile("listed/sub/z", "same");
  auto f1 = dir.WriteFile("x", "same");
  auto f2 = dir.WriteFile("y", "same");
  chmod((dir / "locked").c_str(), 0);
  chmod((dir / "listed").c_str(), 0444);
  {
    TWithoutReadOverride as_user;
    RunScan(engine, 0, ConfigFor({dir.Path()}));
  }
  chmod((dir / "locked").c_str(), 0755);
  chmod((dir / "listed").c_str(), 0755);
  EXPECT_EQ(GroupNames(engine), (G{{f1, f2}}));
  EXPECT_EQ(engine.GetProgress().SkippedFolders, 2);
  std::vector<std::string> skipped;
  for (const auto& f : engine.GetSkippedFolders()) {
    skipped.push_back(f.path);
    EXPECT_EQ(f.reason, "Permission denied") << f.path;
  }
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{dir / "listed/", dir / "locked/"}));
}

// 1,200 levels, some with folders beside the one that goes on down, walked
// with a few dozen descriptors to spare: every file is found, the walk comes
// back up to the side folders, and no folder is reported unreadable.
TEST(ScanRobustness, ATreeFarDeeperThanTheDescriptorsLeftIsWalkedWhole) {
  TTempDir dir;
  std::vector<std::string> expected = {dir.WriteFile("top", "same")};
  std::string deep = dir.Path();
  for (int level = 1; level <= 1200; ++level) {
    deep += "/d";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << level;
    if (level % 150 == 0) {
      // Beside the next level down: listed before it or after it.
      for (const char* side : {"a", "m", "z"}) {
        ASSERT_EQ(mkdir((deep + "/" + side).c_str(), 0755), 0);
        expected.push_back(deep + "/" + side + "/f");
        std::ofstream(expected.back()) << "same";
      }
    }
  }
  expected.push_back(deep + "/bottom");
  std::ofstream(expected.back()) << "same";
  std::sort(expected.begin(), expected.end());

  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(0);
  engine.InitializeScan(ConfigFor({dir.Path()}));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}) + 48;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  engine.StartScan();
  engine.WaitForScan();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(GroupNames(engine), (G{expected}));
  EXPECT_EQ(engine.GetProgress().SkippedFolders, 0);
}

// Requests a stop as soon as the scan announces `stage`.
class TStopAt {
 public:
  TStopAt(TScanEngine& engine, TScanStatus stage) {
    id_ = MessageBus().Subscribe<TScanStatusMessage>([&engine, stage](const TScanStatusMessage& m) {
      if (m.Status == stage) engine.StopScan();
    });
  }
  ~TStopAt() { MessageBus().Unsubscribe(id_); }

 private:
  TMessageBus::TSubscriptionId id_;
};

TEST(ScanRobustness, StopInEachStageStillFinishes) {
  TTempDir dir;
  for (int i = 0; i < 4; ++i) dir.WriteFile("f" + std::to_string(i), "same");
  struct TCase {
    TScanStatus stage;
    bool groups_expected;
  };
  for (auto [stage, groups_expected] :
       {TCase{TScanStatus::ssScanFolders, false}, TCase{TScanStatus::ssProcessing, false},
        TCase{TScanStatus::ssFinishing, true}}) {
    TScanEngine engine;
    RegisterScanModes(engine);
    // Messages come from the starting thread and from the scan thread.
    std::mutex seen_mutex;
    std::vector<TScanStatus> seen;
    auto id = MessageBus().Subscribe<TScanStatusMessage>([&](const TScanStatusMessage& m) {
      std::lock_guard lock(seen_mutex);
      seen.push_back(m.Status);
    });
    {
      TStopAt stop(engine, stage);
      RunScan(engine, 0, ConfigFor({dir.Path()}));
    }
    MessageBus().Unsubscribe(id);
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(engine.GetStatus(), TScanStatus::ssFinished);
    EXPECT_EQ(!engine.GetGroups().empty(), groups_expected) << static_cast<int>(stage);
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(std::find(seen.begin(), seen.end(), TScanStatus::ssFinishing), seen.end())
        << "a stopped scan still builds results";
    EXPECT_EQ(seen.front(), TScanStatus::ssStarted);
    EXPECT_EQ(seen.back(), TScanStatus::ssFinished);
  }
}

TEST(ScanRobustness, FileTheComparisonCannotReadCountsAsSkipped) {
  TTempDir dir;
  // Larger than what mode 0 reads beside the walk, so that the file tests come
  // before any read.
  const std::string same(70'000, 's');
  auto a = dir.WriteFile("a", same);
  auto b = dir.WriteFile("b", same);
  auto c = dir.WriteFile("c", same);
  for (int mode : {0, 1}) {
    TScanEngine engine;
    RegisterScanModes(engine);
    // Changed after the walk, before its content is read: it is not the file the
    // walk found and is compared with nothing.
    auto id = MessageBus().Subscribe<TScanStatusMessage>([&](const TScanStatusMessage& m) {
      if (m.Status == TScanStatus::ssProcessing) std::ofstream(c, std::ios::app) << " and more";
    });
    RunScan(engine, mode, ConfigFor({dir.Path()}));
    MessageBus().Unsubscribe(id);
    EXPECT_EQ(GroupNames(engine), (G{{a, b}})) << "mode " << mode;
    EXPECT_EQ(engine.GetProgress().SkippedFiles, 1) << "mode " << mode;
    dir.WriteFile("c", same);
  }
}

}  // namespace
}  // namespace nrv::testing
