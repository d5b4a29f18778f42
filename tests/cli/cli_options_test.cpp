// The scan command's options as a user types them: one value per repeatable
// option, folders and sizes that cannot be used, folders the lists leave out,
// and a settings file that cannot be used.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "core/platform_test_support.h"

namespace nrv::testing {
namespace {

using platform::testing::Present;
using platform::testing::ReadAll;
using platform::testing::TScopedEnv;
using platform::testing::TTempDir;

// Wraps s in single quotes for the shell, turning each quote inside it into '\''; for example it's
// becomes 'it'\''s', so a path with spaces or quotes reaches the program as one argument.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TRun {
  int status = -1;
  std::string out, err;
};

class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma operator makes MakeDir run first and then passes "a/x.txt" to WriteFile; both
    // files hold "same", so a plain run reports them as one group.
    a = tree.WriteFile((tree.MakeDir("a"), "a/x.txt"), "same");
    b = tree.WriteFile((tree.MakeDir("b"), "b/x.txt"), "same");
  }

  // `norvalis-cli scan --no-cache` followed by `args` as the shell reads them.
  TRun Run(const std::string& args) {
    const std::string out = home / "stdout", err = home / "stderr";
    // The options come before the redirections and are left unquoted, so the shell splits them
    // into separate arguments as a user's shell would.
    const std::string cmd = std::string(NORVALIS_CLI_PATH) + " scan --no-cache " + args + " >" +
                            Quote(out) + " 2>" + Quote(err);
    TRun r;
    const int rc = std::system(cmd.c_str());
    // -1 marks a run that did not exit normally, so it never equals an expected status.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
  }

  // Both folders, quoted.
  std::string Folders() const { return Quote(tree / "a") + " " + Quote(tree / "b"); }

  // Members are built in declaration order: home exists before the XDG paths below are formed from
  // it.
  TTempDir tree;
  TTempDir home;
  TScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  TScopedEnv data{"XDG_DATA_HOME", home / "data"};
  TScopedEnv state{"XDG_STATE_HOME", home / "state"};
  TScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
  std::string a, b;
};

TEST_F(CliOptions, RepeatableOptionsTakeOneValueEachTime) {
  // Every case must still scan both folders and print both paths, so no repeatable option may take
  // a following folder as a further value.
  for (const std::string& options : std::vector<std::string>{
           "--ignore /x/", "--ignore /x/ --ignore /y/", "--exclude " + Quote(tree / "a/none"),
           "--select none", "--select newest --select invert"}) {
    SCOPED_TRACE(options);
    TRun r = Run(options + " " + Folders());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(a), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(b), std::string::npos) << r.out;
  }
}

TEST_F(CliOptions, UnusableFoldersAndSizesAreRefusedWithTheirReason) {
  struct TCase {
    std::string args;
    std::string message;
  };
  // Each case must end with status 2, its message on stderr after the program's name, nothing on
  // stdout and both files still in place.
  const std::vector<TCase> cases = {
      {Folders() + " ''", "an empty folder name was given"},
      {Folders() + " " + Quote(tree / "missing"), "no such folder: " + tree / "missing"},
      {Folders() + " " + Quote(a), "not a folder: " + a},
      {"--min-size garbage " + Folders(), "invalid value for --min-size: 'garbage'"},
      {"--max-size 3Q " + Folders(), "invalid value for --max-size: unknown size unit 'Q'"},
      {"--min-size -1 " + Folders(), "invalid value for --min-size"},
      {"--min-size nan " + Folders(), "invalid value for --min-size"},
      {"--min-size 0x10 " + Folders(), "invalid value for --min-size: '0x10' is not a size"},
      // Beyond 63 bits: once taken as no limit at all, so that every file passed.
      {"--min-size 1e19 --action delete " + Folders(),
       "invalid value for --min-size: '1e19' is too large"},
      {"--max-size 20000000000G " + Folders(),
       "invalid value for --max-size: '20000000000G' is too large"},
      {"--min-size 10 --max-size 5 " + Folders(), "--max-size (5 bytes) is below --min-size"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    TRun r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("norvalis-cli: " + c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Checked for every case, the one asking for a delete included: a refused run must change no
    // file.
    EXPECT_TRUE(Present(a) && Present(b));
  }
}

TEST_F(CliOptions, NamedFolderInTheIgnoreListIsReported) {
  TRun r = Run("--ignore '*/b' " + Folders());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("norvalis-cli: skipped: " + tree / "b" + " is in the ignore list"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("skipped: " + tree / "a"), std::string::npos) << r.err;
}

TEST_F(CliOptions, SettingsFileAfterTheCommandIsUsedAndItsProblemsTold) {
  // Level=1 would be read from a whole file; a cut-off one still gives what it has.
  const std::string cut = home.WriteFile("cut.appsettings",
                                         "[ScanOptions]\r\nCheckMinFileSize=1\r\n"
                                         "MinFileSizeValue=100\r\n[File Se");
  // --settings comes after the folders, so the option must be honoured wherever it stands on the
  // command line.
  TRun r = Run(Folders() + " --settings " + Quote(cut));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("may be cut off"), std::string::npos) << r.err;
  // Both files hold 4 bytes, below the minimum the cut-off file still sets, so no group is printed
  // even though the run succeeds.
  EXPECT_TRUE(r.out.empty()) << "the minimum size of the file applies: " << r.out;

  // A folder given in place of the settings file must stop the run with status 2 and say why it
  // cannot be read.
  const std::string folder = home.MakeDir("settings-folder");
  r = Run(Folders() + " --settings " + Quote(folder));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read the settings file " + folder + ": Is a folder"),
            std::string::npos)
      << r.err;
}

TEST_F(CliOptions, LogThatCannotBeWrittenIsToldOnceAndTheScanGoesOn) {
  // The log folder lies below a regular file: it can never be created.
  const std::string blocker = home.WriteFile("blocker", "x");
  // Declared inside the test, this overrides the fixture's XDG_STATE_HOME with the path of a
  // regular file, so no folder below it can be made.
  TScopedEnv unwritable("XDG_STATE_HOME", blocker);
  TRun r = Run("--log-level 3 " + Folders());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(a), std::string::npos) << r.out;
  const std::string told = "norvalis-cli: Unable to write log.";
  ASSERT_NE(r.err.find(told), std::string::npos) << r.err;
  // A second search starting just past the first match must find nothing, so the message appears
  // exactly once.
  EXPECT_EQ(r.err.find(told, r.err.find(told) + 1), std::string::npos) << r.err;
}

}  // namespace
}  // namespace nrv::testing
