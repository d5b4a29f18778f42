// The action journal from the command line: history, undo after the program
// ended, and an action killed in its middle settled by the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/cli_run_support.h"

namespace nrv::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::Present;
using platform::testing::ReadAll;
using platform::testing::TTempDir;

class CliJournal : public ::testing::Test, protected TCliHome {
 protected:
  // `n` pairs a/fN, b/fN with equal content; the scan keeps folder b.
  void MakePairs(int n) {
    fs::create_directories(tree / "a");
    fs::create_directories(tree / "b");
    for (int i = 0; i < n; ++i) {
      const std::string content = "content " + std::to_string(i);
      tree.WriteFile("a/f" + std::to_string(i), content);
      tree.WriteFile("b/f" + std::to_string(i), content);
    }
  }
  std::string TrashArgs(const std::string& action = "trash") const {
    return "scan --no-cache --quiet " + ShellArg(tree.Path()) +
           " --select none --select keep-folder:" + ShellArg(tree / "b") + " --action " + action;
  }
  // The files of folder a that are still what they were: there, and a file of
  // their own.
  int Untouched() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tree / "a", ec)) {
      struct stat st {};
      if (lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) ++n;
    }
    return n;
  }
  TTempDir tree;
};

TEST_F(CliJournal, UndoTakesBackTheLastActionOfAnEarlierRun) {
  MakePairs(3);
  // A scan that changes no file neither makes nor needs a journal.
  ASSERT_EQ(RunCli("scan --no-cache --quiet " + ShellArg(tree.Path())).status, 0);
  EXPECT_FALSE(Present(home / "state/norvalis/actions.db"));
  EXPECT_NE(RunCli("undo").err.find("nothing to undo"), std::string::npos);
  ASSERT_EQ(RunCli(TrashArgs()).status, 0);
  ASSERT_FALSE(Present(tree / "a/f0"));

  const TCliRun history = RunCli("history");
  EXPECT_EQ(history.status, 0);
  EXPECT_NE(history.out.find("trash  3 files  norvalis-cli  done"), std::string::npos)
      << history.out;

  const TCliRun dry = RunCli("undo --dry-run");
  EXPECT_EQ(dry.status, 0);
  EXPECT_NE(dry.out.find("would undo trash: " + tree / "a/f1"), std::string::npos) << dry.out;
  EXPECT_FALSE(Present(tree / "a/f1"));

  const TCliRun undo = RunCli("undo");
  EXPECT_EQ(undo.status, 0) << undo.err;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadAll(tree / ("a/f" + std::to_string(i))), "content " + std::to_string(i));
  }
  EXPECT_NE(undo.err.find("3 files restored, 0 failed"), std::string::npos) << undo.err;
  EXPECT_NE(RunCli("undo").err.find("nothing to undo"), std::string::npos);
}

// A journal file that is no database (damaged, or something else put there)
// stops no command: the ones that change no file run, and the others say why
// they cannot.
TEST_F(CliJournal, ADamagedJournalIsReportedNotFatal) {
  MakePairs(1);
  fs::create_directories(home / "state/norvalis");
  std::ofstream(home / "state/norvalis/actions.db") << std::string(5000, 'x');
  const TCliRun history = RunCli("history");
  EXPECT_EQ(history.status, 1);
  EXPECT_NE(history.err.find("action journal could not be"), std::string::npos) << history.err;
  const TCliRun scan = RunCli(TrashArgs());
  EXPECT_NE(scan.status, 0);
  EXPECT_NE(scan.err.find("action journal could not be"), std::string::npos) << scan.err;
  EXPECT_EQ(ReadAll(tree / "a/f0"), "content 0");
}

// Killed in the middle of a trash or a hard link of many files: the next start
// settles every file as it was before or after, and the undo brings all back as
// files of their own.
class CliJournalKill : public CliJournal, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliJournalKill, AKilledActionIsSettledAtTheNextStartAndCanBeUndone) {
  MakePairs(400);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sh", "sh", "-c",
          ("exec " + std::string(NORVALIS_CLI_PATH) + " " + TrashArgs(GetParam()) +
           " >/dev/null 2>&1")
              .c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed once part of the files went (or after the whole action, on a
  // machine fast enough to finish first: the checks hold either way).
  for (int i = 0; i < 10000 && Untouched() >= 390; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);

  const TCliRun history = RunCli("history");
  EXPECT_EQ(history.status, 0);
  for (const auto& e : fs::recursive_directory_iterator(tree.Path())) {
    EXPECT_EQ(e.path().filename().string().rfind(".nrv-", 0), std::string::npos) << e.path();
  }
  for (int i = 0; i < 400; ++i) {
    const std::string name = "a/f" + std::to_string(i);
    EXPECT_TRUE(!Present(tree / name) || ReadAll(tree / name) == "content " + std::to_string(i))
        << name << " is there only before or after its step";
  }
  const TCliRun undo = RunCli("undo");
  EXPECT_EQ(undo.status, 0) << undo.err;
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(ReadAll(tree / ("a/f" + std::to_string(i))), "content " + std::to_string(i)) << i;
  }
  EXPECT_EQ(Untouched(), 400);
}

INSTANTIATE_TEST_SUITE_P(, CliJournalKill, ::testing::Values("trash", "hardlink"),
                         [](const auto& info) { return std::string(info.param); });

// The space an action that links frees is told before it runs, and a dry run
// changes nothing.
TEST_F(CliJournal, AHardLinkDryRunTellsTheSpaceFirst) {
  MakePairs(3);
  const TCliRun dry = RunCli(TrashArgs("hardlink") + " --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("replace with a hard link: 3 files would change, freeing"),
            std::string::npos)
      << dry.err;
  EXPECT_EQ(Untouched(), 3);
  ASSERT_EQ(RunCli(TrashArgs("hardlink")).status, 0);
  EXPECT_EQ(Untouched(), 0);
  const TCliRun again = RunCli(TrashArgs("hardlink") + " --dry-run");
  EXPECT_NE(again.err.find("3 files are already linked to the kept copy"), std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("already linked to the kept copy: "), std::string::npos) << again.err;
}

}  // namespace
}  // namespace nrv::testing
