/*
 * Checks how the standard user folders are found from HOME and the XDG variables, with and without
 * a user-dirs.dirs file. It also checks which folders the default ignore list holds and what
 * ExpandSpecialFolder turns a path into. Each test gets a fresh temporary folder that the
 * variables point into, and the folder caches are cleared around it, so no answer carries over
 * from another test or the real home.
 */
#include <gtest/gtest.h>

#include "platform/drives.h"
#include "platform/folder_classes.h"
#include "platform/special_folders.h"
#include "platform_test_support.h"

namespace nrv::platform {
namespace {

using testing::TScopedEnv;

class PlatformSpecialFolders : public ::testing::Test {
 protected:
  // SetUp runs after the members are built, so the caches are emptied only once the variables
  // already point into dir_; TearDown empties them again so that later tests never see these
  // paths.
  void SetUp() override { ResetFolderCaches(); }
  void TearDown() override { ResetFolderCaches(); }

  // Declared before the variables that use it, so it exists when they are set and is removed only
  // after they are restored.
  testing::TTempDir dir_;
  TScopedEnv home_{"HOME", dir_ / "home"};
  TScopedEnv config_{"XDG_CONFIG_HOME", dir_ / "conf"};
  TScopedEnv data_{"XDG_DATA_HOME", dir_ / "data"};
};

TEST_F(PlatformSpecialFolders, StandardFoldersFromUserDirs) {
  dir_.MakeDir("conf");
  // The second music line is indented and still read. $HOME is replaced by the HOME value, and
  // each result ends in exactly one slash.
  dir_.WriteFile("conf/user-dirs.dirs",
                 "# written by the desktop's first-run tool\n"
                 "XDG_DESKTOP_DIR=\"$HOME/Schreib \\\"tisch\\\"\"\n"
                 "XDG_MUSIC_DIR=\"$HOME/Old\"\n"
                 "  XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                 "XDG_PICTURES_DIR=\"/data/Bilder\"\n"
                 "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  const std::string home = dir_ / "home/";
  EXPECT_EQ(GetMusicPath(), home + "Musik/");  // the later line wins
  EXPECT_EQ(GetPicturesPath(), "/data/Bilder/");
  EXPECT_EQ(GetDesktopPath(), home + "Schreib \"tisch\"/");  // escapes undone
  EXPECT_EQ(GetVideosPath(), home);                          // not configured
  EXPECT_EQ(GetDocumentsPath(), home);                       // set to the home folder itself
}

TEST_F(PlatformSpecialFolders, StandardFoldersWithoutUserDirs) {
  const std::string home = dir_ / "home/";
  for (const auto& p : {GetDocumentsPath(), GetVideosPath(), GetMusicPath(), GetPicturesPath()}) {
    EXPECT_EQ(p, home);
  }
  EXPECT_EQ(GetDesktopPath(), home + "Desktop/");
}

TEST_F(PlatformSpecialFolders, DefaultIgnoreList) {
  dir_.MakeDir("conf");  // exists; the data folder does not
  const auto list = GetSystemExcludeFolders();
  ASSERT_GE(list.size(), 6u);
  const std::vector<std::string> head(list.begin(), list.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"/proc/", "/sys/", "/dev/", "/run/", "/boot/"}));
  // The lost+found entry is a name pattern rather than a folder, and it comes last.
  EXPECT_EQ(list.back(), "*/lost+found");
  auto has = [&](const std::string& p) {
    return std::find(list.begin(), list.end(), p) != list.end();
  };
  EXPECT_TRUE(has(dir_ / "conf/"));
  EXPECT_FALSE(has(dir_ / "data/"));
}

TEST_F(PlatformSpecialFolders, ExpandFolder) {
  const std::string folder = dir_.MakeDir("photos");
  const std::string file = dir_.WriteFile("a.txt");
  EXPECT_EQ(ExpandSpecialFolder(folder), std::vector<std::string>{folder + "/"});
  EXPECT_EQ(ExpandSpecialFolder(folder + "/"), std::vector<std::string>{folder + "/"});
  EXPECT_TRUE(ExpandSpecialFolder(file).empty());
  EXPECT_TRUE(ExpandSpecialFolder(dir_ / "missing").empty());
  EXPECT_TRUE(ExpandSpecialFolder("").empty());
  // The desktop is an ordinary folder: it stands for itself, never for the drives.
  EXPECT_TRUE(ExpandSpecialFolder(dir_ / "home/Desktop").empty());
  const std::string desktop = dir_.MakeDir("home/Desktop");
  EXPECT_EQ(GetDesktopPath(), desktop + "/");
  EXPECT_EQ(ExpandSpecialFolder(desktop), std::vector<std::string>{desktop + "/"});
}

}  // namespace
}  // namespace nrv::platform
