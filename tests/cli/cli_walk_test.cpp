// The folder walk as the command line reports it: trees deeper than the
// descriptors a process may hold, and folders that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/cli_run_support.h"

namespace nrv::testing {
namespace {

class CliWalk : public ::testing::Test, protected TCliHome {
 protected:
  platform::testing::TTempDir tree;
};

// 1,200 levels with a limit of 256 descriptors: every file is found, down to
// the last level, and nothing is reported as skipped.
TEST_F(CliWalk, ATreeDeeperThanTheDescriptorLimitIsWalkedToTheBottom) {
  std::string deep = tree.Path();
  std::vector<std::string> files = {tree.WriteFile("top.txt", "same content")};
  for (int level = 1; level <= 1200; ++level) {
    deep += "/d";
    ASSERT_TRUE(std::filesystem::create_directory(deep)) << level;
    if (level == 600 || level == 1200) {
      files.push_back(deep + "/level" + std::to_string(level) + ".txt");
      std::ofstream(files.back()) << "same content";
    }
  }
  const TCliRun r = RunCli("scan --no-cache " + ShellArg(tree.Path()), "ulimit -n 256; ");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& f : files) EXPECT_NE(r.out.find(f + "\n"), std::string::npos) << f;
  EXPECT_NE(r.err.find("(3 files found, 0 skipped)"), std::string::npos) << r.err;
}

// A folder the scan cannot open is named on standard error with the reason,
// counted in the summary and in the JSON figures, and the exit status says
// that the result is partial; the other folders' groups are listed all the
// same. (The superuser reads any folder; it is run without that power here.)
TEST_F(CliWalk, AFolderThatCannotBeReadIsNamedCountedAndFailsTheExitStatus) {
  const std::string a = tree.WriteFile((tree.MakeDir("a"), "a/x"), "same");
  const std::string b = tree.WriteFile((tree.MakeDir("b"), "b/x"), "same");
  const std::string locked = tree.MakeDir("locked");
  tree.WriteFile("locked/z", "same");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const std::string as_user =
      geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search " : "";
  const std::string args = "scan --no-cache " + ShellArg(tree.Path());

  const TCliRun text = RunCli(args, "", as_user);
  const TCliRun json = RunCli(args + " --format json", "", as_user);
  chmod(locked.c_str(), 0755);

  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find(a + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(b + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("norvalis-cli: skipped: " + locked +
                          "/ could not be read (Permission denied)\n"),
            std::string::npos)
      << text.err;
  EXPECT_NE(text.err.find("(2 files found, 0 skipped, 1 folder could not be read)"),
            std::string::npos)
      << text.err;
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_NE(json.out.find("\"skipped_folders\": 1"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace nrv::testing
