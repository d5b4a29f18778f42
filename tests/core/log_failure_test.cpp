// A log that cannot be written never stops the work it records: the scan and
// the action go to their end and the failure is reported once.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include "action_test_support.h"
#include "services/app_log.h"

namespace nrv::testing {
namespace {

TEST_F(ActionTest, ScanAndTrashGoOnWhenTheLogCannotBeWritten) {
  const auto a = Put(dir, "a/x", "same"), b = Put(dir, "b/x", "same"), c = Put(dir, "c/x", "same");
  TTempDir logs;
  std::vector<std::string> reports;
  AppLog().Initialize(logs / "log", 0, TLogLevel::All);
  AppLog().SetFailureReporter([&](const std::string& text) { reports.push_back(text); });
  struct TLogBack {
    ~TLogBack() {
      AppLog().Initialize("", 0, TLogLevel::All);
      AppLog().SetFailureReporter([](const std::string& t) { std::cerr << t << std::endl; });
    }
  } log_back;
  // Enough lines that the small trash records and the action journal's records
  // (the limit holds for every file) still fit below the limit.
  for (int i = 0; i < 8000; ++i) AppLog().WriteLog("filler line " + std::to_string(i), 1);
  const std::string log_file = AppLog().LogFileName();
  ASSERT_FALSE(log_file.empty());

  // The log file may not grow any more: the next write fails with EFBIG.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = std::filesystem::file_size(log_file);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);

  // Information lines reach the file when a millisecond has passed since the
  // last timed write: after the pause, the first line of the scan (written on
  // the scan thread) and of the action (on its worker) each try the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Scan();
  const auto groups = GroupNames(engine);
  Check({b, c});
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  engine.DeleteSelected(false, Recorder(), Waiter());
  const bool b_left = PathExists(b), c_left = PathExists(c);

  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{a, b, c}}));
  EXPECT_FALSE(b_left);
  EXPECT_FALSE(c_left);
  EXPECT_TRUE(PathExists(a));
  EXPECT_EQ(reports.size(), 1u);
  // What could not be written then is written now.
  AppLog().Flush();
  EXPECT_GT(std::filesystem::file_size(log_file), tight.rlim_cur);
}

// A disk so full that a log file can be made but not written (a file size
// limit of 0 fails the writes the same way): no empty file is left behind, and
// the log says that it could not be written until a write succeeds again.
TEST(LogFailure, AFileThatCannotBeWrittenIsNotLeftBehindEmpty) {
  TTempDir logs;
  const std::string folder = logs / "log";
  std::vector<std::string> reports;
  AppLog().Initialize(folder, 0, TLogLevel::All);
  AppLog().SetFailureReporter([&](const std::string& text) { reports.push_back(text); });
  struct TLogBack {
    ~TLogBack() {
      AppLog().Initialize("", 0, TLogLevel::All);
      AppLog().SetFailureReporter([](const std::string& t) { std::cerr << t << std::endl; });
    }
  } log_back;

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  AppLog().WriteLog("a warning nobody can keep", 2);
  const bool failing = AppLog().WriteFailing();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(failing);
  EXPECT_EQ(reports.size(), 1u);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path());
  EXPECT_TRUE(left.empty()) << left.front();

  // Room again (a new start of the log, which otherwise waits before it tries
  // to open a file again): the line reaches a file and the failure is over.
  AppLog().Initialize(folder, 0, TLogLevel::All);
  AppLog().WriteLog("written now", 2);
  EXPECT_FALSE(AppLog().WriteFailing());
  EXPECT_FALSE(AppLog().LogFileName().empty());
}

}  // namespace
}  // namespace nrv::testing
