// The built norvalis-cli on a real Maildir store: mails listed with subject and
// sender, the copy moved to the store's trash folder, and a scan that would
// compare nothing refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/platform_test_support.h"

namespace nrv::testing {
namespace {

using platform::testing::TScopedEnv;
using platform::testing::TTempDir;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

const char* kMail =
    "From: =?UTF-8?Q?J=C3=B6rg?= <joerg@example.de>\nTo: eva@example.se\n"
    "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\nDate: Wed, 02 Dec 2026 09:58:00 +0100\n\nHello\n";

class CliMail : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"", ".Archive/", ".Trash/"}) {
      for (const char* sub : {"cur", "new", "tmp"}) {
        std::filesystem::create_directories(store + folder + sub);
      }
    }
    kept = store + "cur/1790000000.K.host:2,S";
    copy = store + ".Archive/cur/1790000001.C.host:2,S";
    std::ofstream(kept) << kMail;
    std::ofstream(copy) << kMail;
  }

  int Run(const std::string& args, std::string& out, std::string& err) {
    return RunCli("scan --mode mail '" + store + "' " + args, out, err);
  }
  // norvalis-cli with `args`; `env` ("NAME='value' ...") before it.
  int RunCli(const std::string& args, std::string& out, std::string& err,
             const std::string& env = {}) {
    const std::string out_file = home / "stdout", err_file = home / "stderr";
    const std::string cmd = env + " " + std::string(NORVALIS_CLI_PATH) + " " + args + " >'" +
                            out_file + "' 2>'" + err_file + "'";
    const int rc = std::system(cmd.c_str());
    out = Slurp(out_file);
    err = Slurp(err_file);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  TTempDir tree;
  TTempDir home;
  TScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  TScopedEnv data{"XDG_DATA_HOME", home / "data"};
  TScopedEnv state{"XDG_STATE_HOME", home / "state"};
  TScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
  std::string store = tree / "Maildir/";
  std::string kept, copy;
};

TEST_F(CliMail, ListsDuplicateMailsWithPathSubjectAndSender) {
  std::string out, err;
  ASSERT_EQ(Run("", out, err), 0) << err;
  EXPECT_NE(out.find(kept + "\tGrüße\tJörg\n"), std::string::npos) << out;
  EXPECT_NE(out.find(copy + "\tGrüße\tJörg\n"), std::string::npos) << out;
}

TEST_F(CliMail, TrashMovesTheCopyIntoTheStoresTrashFolder) {
  std::string out, err;
  ASSERT_EQ(Run("--select none --select keep-folder:'" + store + "' --action trash", out, err), 0)
      << err;
  EXPECT_TRUE(Exists(kept));
  EXPECT_FALSE(Exists(copy));
  EXPECT_TRUE(Exists(store + ".Trash/cur/1790000001.C.host:2,S"));
  EXPECT_FALSE(Exists(home / "data/Trash/files")) << "the desktop trash is not used";
}

TEST_F(CliMail, AScanComparingNoPropertyIsRefused) {
  const std::string settings = home / "none.appsettings";
  std::ofstream(settings) << "[Email.Settings]\nAttachments=0\nBodySize=0\nContent=0\nFrom=0\n"
                             "TimeReceived=0\nTimeSent=0\nSubject=0\nTo=0\n";
  std::string out, err;
  EXPECT_EQ(Run("--settings '" + settings + "'", out, err), 2);
  EXPECT_NE(err.find("Select at least one mail property to compare in the settings."),
            std::string::npos)
      << err;
  EXPECT_EQ(out, "");
}

// A saved mail scan imported where mails cannot be read: the scan cannot
// start, and the import says why and fails instead of listing "0 groups".
TEST_F(CliMail, AnImportWhoseScanCannotStartSaysWhyAndFails) {
  const std::string saved = home / "mail.scandata";
  std::string out, err;
  ASSERT_EQ(Run("--quiet --save-scan '" + saved + "'", out, err), 0) << err;
  const std::string no_modules = home / "no-modules";
  std::filesystem::create_directories(no_modules);
  EXPECT_EQ(RunCli("import --no-cache '" + saved + "'", out, err,
                   "NORVALIS_MODULE_DIR='" + no_modules + "'"),
            2);
  EXPECT_NE(err.find("The imported scan cannot start.\nMails cannot be read: the module that "
                     "parses them could not be loaded."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("groups"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  // With its module the same file imports and lists the group.
  ASSERT_EQ(RunCli("import --no-cache --quiet '" + saved + "'", out, err), 0) << err;
  EXPECT_NE(out.find(copy), std::string::npos) << out;
}

// A mail is only ever moved: deleting for good, renaming and linking are refused
// before anything is scanned.
TEST_F(CliMail, ActionsTheMailModeLacksAreRefused) {
  for (const char* action : {"delete", "rename-suffix:.old", "link"}) {
    std::string out, err;
    EXPECT_EQ(Run(std::string("--action ") + action, out, err), 2) << action;
    EXPECT_NE(err.find("this scan mode cannot"), std::string::npos) << err;
    EXPECT_TRUE(Exists(kept) && Exists(copy)) << action;
  }
}

}  // namespace
}  // namespace nrv::testing
