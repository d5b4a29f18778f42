#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform_test_support.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/language_controller.h"

namespace nrv {
namespace {

using platform::testing::TScopedEnv;

namespace fs = std::filesystem;

std::string LogText(const std::string& dir) {
  AppLog().Flush();
  std::string out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    for (char c : s.str()) {
      if (c != '\0') out += c;
    }
  }
  return out;
}

// The command-line program's start: another settings file, read only.
TEST(StartupTest, StartsFromTheGivenSettingsWithoutWritingThem) {
  char templ[] = "/tmp/nrv-startup-XXXXXX";
  const std::string root = mkdtemp(templ);
  TScopedEnv config("XDG_CONFIG_HOME", root + "/config");
  const std::string log_dir = root + "/logs";
  const std::string settings_file = root + "/cli.appsettings";
  const std::string text =
      "[File Search]\r\nScanMode=2\r\nSkipZeroSize=1\r\n[Logging]\r\nLevel=3\r\n"
      "Directory=" +
      log_dir + "\r\n[Preferences]\r\nLanguage=de\r\n";
  std::ofstream(settings_file, std::ios::binary) << text;
  const std::string folder = root + "/photos";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  fs::create_directories(root + "/lang");
  std::ofstream(root + "/lang/de.lng") << ";LangName=Deutsch\n";

  TStartupOptions options;
  options.settings_file = settings_file;
  options.read_only_settings = true;
  options.languages_folder = root + "/lang";
  StartApplication({"--verbose", folder}, options);

  TAppSettings& settings = AppSettings();
  EXPECT_EQ(settings.SettingsFileName(), settings_file);
  EXPECT_EQ(settings.LoadedFileName(), settings_file);
  EXPECT_TRUE(settings.SkipZeroSize());
  EXPECT_EQ(settings.ScanMode(), 0) << "a folder argument starts in mode 0";
  EXPECT_EQ(LanguageController().CurrentLanguage(), "de");
  EXPECT_EQ(AppLog().LogDirectory(), log_dir + "/");
  EXPECT_NE(LogText(log_dir).find("[Info]: Starting application"), std::string::npos);

  settings.SaveSettings();
  CloseApplication();
  EXPECT_NE(LogText(log_dir).find("[Info]: Application closed"), std::string::npos);
  std::ifstream in(settings_file, std::ios::binary);
  std::ostringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), text);
  EXPECT_FALSE(fs::exists(root + "/config"));
  EXPECT_EQ(settings.ExternalPaths(), (std::vector<std::string>{folder}));
  LanguageController().SetCurrentLanguage("en");
  settings.SetReadOnly(false);
  AppLog().Initialize("", 0, TLogLevel::All);  // as it was before
  fs::remove_all(root);
}

TEST(StartupTest, LanguagesFolderIsBesideTheProgramOrInstalled) {
  const std::string found = FindLanguagesFolder();
  EXPECT_TRUE(found.size() > 10 && found.substr(found.size() - 10) == "/Languages") << found;
}

// The build tree keeps the data beside the program; an installation keeps it
// under ../share/norvalis/, wherever its root is (a package unpacked into a
// temporary folder must not reach for the data of the prefix it was built for).
TEST(StartupTest, DataFolderIsBesideTheProgramOrUnderItsShareFolder) {
  char templ[] = "/tmp/nrv-datafolder-XXXXXX";
  const std::string root = mkdtemp(templ);
  // A folder name no installation on this machine holds, so that the built-in
  // prefix cannot answer for the tree.
  const std::string name = "NrvTestData";
  struct TCase {
    const char* what;
    std::vector<std::string> folders;  // made below the tree
    std::string expected;              // below the tree; empty: nothing found
  };
  const std::vector<TCase> cases = {
      {"build tree", {"bin/" + name}, "bin/" + name},
      {"installed", {"share/norvalis/" + name}, "share/norvalis/" + name},
      {"beside wins", {"bin/" + name, "share/norvalis/" + name}, "bin/" + name},
      {"neither", {"share/" + name, "bin/share/norvalis/" + name}, ""},
  };
  const std::string tree = root + "/tree/";
  for (const TCase& c : cases) {
    fs::remove_all(tree);
    fs::create_directories(tree + "bin");
    for (const std::string& f : c.folders) fs::create_directories(tree + f);
    const std::string expected = c.expected.empty() ? "" : tree + c.expected;
    EXPECT_EQ(FindDataFolder(name, tree + "bin/"), expected) << c.what;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace nrv
