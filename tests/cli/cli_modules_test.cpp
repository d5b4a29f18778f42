// The large libraries (FFmpeg, GMime, libgsf) live in modules loaded on first
// use: a scan of plain files must never map them, a music scan must.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/audio_test_support.h"
#include "core/platform_test_support.h"

namespace nrv::testing {
namespace {

using platform::testing::TTempDir;

// The libraries the dynamic loader opened for one run of the program.
std::string LoadedLibraries(const TTempDir& dir, const std::string& args) {
  const std::string log = dir.Path() + "/ld.log";
  const std::string cmd = "LD_DEBUG=files LD_DEBUG_OUTPUT='" + log + "' " +
                          std::string(NORVALIS_CLI_PATH) + " " + args + " >/dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), -1);
  // The loader appends its process id to the file name.
  const std::string list = dir.Path() + "/logs.txt";
  EXPECT_EQ(std::system(("cat '" + log + "'.* > '" + list + "'").c_str()), 0);
  std::ifstream in(list);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CliModules, LargeLibrariesAreLoadedOnlyByTheModesThatNeedThem) {
  TTempDir dir;
  const std::string tree = dir.Path() + "/tree";
  ASSERT_EQ(std::system(("mkdir -p '" + tree + "'").c_str()), 0);
  // Two copies of one recording: every mode has something to read.
  ASSERT_EQ(EncodeAudio(tree + "/a.flac", Silence(1.0), "flac"), "");
  ASSERT_EQ(std::system(("cp '" + tree + "/a.flac' '" + tree + "/b.flac'").c_str()), 0);
  struct Case {
    const char* mode;
    bool audio;
  } cases[] = {{"sha256", false}, {"bytes", false}, {"music", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TTempDir logs;
    const std::string loaded = LoadedLibraries(
        logs, std::string("scan --no-cache --quiet --mode ") + c.mode + " '" + tree + "'");
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "no loader log";
    EXPECT_EQ(loaded.find("libnorvalis_audio.so") != std::string::npos, c.audio);
    EXPECT_EQ(loaded.find("libavcodec") != std::string::npos, c.audio);
    EXPECT_EQ(loaded.find("libgmime"), std::string::npos);
    EXPECT_EQ(loaded.find("libgsf"), std::string::npos);
  }
}

// Without its module a mode would skip every file and end with "nothing found",
// which reads as success: the scan must not start, and must say what is missing.
TEST(CliModules, AModeWhoseModuleIsMissingRefusesToScan) {
  TTempDir dir;
  const std::string tree = dir.Path() + "/tree", empty = dir.Path() + "/no-modules";
  ASSERT_EQ(std::system(("mkdir -p '" + tree + "/cur' '" + tree + "/new' '" + tree + "/tmp' '" +
                         empty + "'")
                            .c_str()),
            0);
  ASSERT_EQ(EncodeAudio(tree + "/a.flac", Silence(1.0), "flac"), "");
  ASSERT_EQ(std::system(("cp '" + tree + "/a.flac' '" + tree + "/b.flac'").c_str()), 0);
  struct Case {
    const char* mode;
    int rc;
    const char* said;
  } cases[] = {{"music", 2,
                "Music files cannot be read: the module that decodes them could not be "
                "loaded.\nmodule norvalis_audio could not be loaded"},
               {"mail", 2,
                "Mails cannot be read: the module that parses them could not be loaded.\nmodule "
                "norvalis_mail could not be loaded"},
               {"sha256", 0, "1 groups"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string err = dir.Path() + "/stderr";
    const std::string cmd = "NORVALIS_MODULE_DIR='" + empty + "' " +
                            std::string(NORVALIS_CLI_PATH) + " scan --no-cache --mode " + c.mode +
                            " '" + tree + "' >/dev/null 2>'" + err + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.rc);
    std::ifstream in(err);
    std::ostringstream said;
    said << in.rdbuf();
    EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
  }
}

}  // namespace
}  // namespace nrv::testing
