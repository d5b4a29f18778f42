// `norvalis-cli scan --mode music` on generated recordings: tags as the settings
// say, chosen tags, fingerprints and the sensitivity.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/audio_test_support.h"
#include "core/platform_test_support.h"

namespace nrv::testing {
namespace {

using platform::testing::TScopedEnv;
using platform::testing::TTempDir;

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string, since
// its stream yields no characters.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The members of one group in any order.
std::string SortedLines(const std::string& text) {
  // Splits on newlines, sorts, and rejoins with a newline after each line, so the order in which
  // the scan lists members does not matter; an empty text gives an empty string, which is what the
  // cases that expect no group compare against.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct TRun {
  int status = -1;
  std::string out, err;
};

// Each test gets a fresh tree holding an MP3 and a FLAC of one song, a FLAC of another song and a
// text file, plus a home whose XDG folders every run uses.
class CliMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tree / "mp3");
    std::filesystem::create_directories(tree / "flac");
    const TSignal song = Chords({{261.6, 329.6, 392.0},
                                 {293.7, 370.0, 440.0},
                                 {329.6, 415.3, 493.9},
                                 {220.0, 277.2, 329.6}},
                                1.0);
    // The expected groups below never hold Other.flac, whether matched by tags (its title differs)
    // or by fingerprint.
    const TSignal other = Chords({{196.0, 246.9}, {174.6, 220.0}, {164.8, 196.0}}, 1.5);
    mp3 = tree / "mp3/Song.mp3";
    flac = tree / "flac/Song.flac";
    // The 128000 bit rate is what the JSON test reads back as "128 kbps".
    ASSERT_EQ(EncodeAudio(mp3, song, "libmp3lame", 128000), "");
    ASSERT_EQ(EncodeAudio(flac, song, "flac"), "");
    ASSERT_EQ(EncodeAudio(tree / "flac/Other.flac", other, "flac"), "");
    // The MP3's tags name the song; the FLAC's in other letter case.
    ASSERT_TRUE(WriteTags(mp3, {"Song", "Band", "Album", "", 1, 2020}));
    ASSERT_TRUE(WriteTags(flac, {"SONG", "band", "", "", 0, 0}));
    ASSERT_TRUE(WriteTags(tree / "flac/Other.flac", {"Other", "Band", "", "", 0, 0}));
    // A file that is not music, inside a scanned folder; no expected group lists it.
    tree.WriteFile("flac/notes.txt", "not music");
  }

  TRun Run(const std::string& args) {
    const std::string out = home / "stdout", err = home / "stderr";
    // The extra arguments come after the folder and are not quoted, so the shell splits them into
    // separate options.
    std::string cmd = std::string(NORVALIS_CLI_PATH) + " scan --no-cache --mode music '" +
                      tree.Path() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    TRun r;
    int rc = std::system(cmd.c_str());
    // A run ended by a signal gets -1, which no exit status can equal, so it fails every status
    // check.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }

  TTempDir tree;
  TTempDir home;
  // Members are built in declaration order, so home exists before these paths are formed from it,
  // and at teardown these are destroyed before home; the shell started by std::system inherits the
  // variables.
  TScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  TScopedEnv data{"XDG_DATA_HOME", home / "data"};
  TScopedEnv state{"XDG_STATE_HOME", home / "state"};
  TScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
  std::string mp3, flac;
};

TEST_F(CliMusic, FindsTheSongAsMp3AndFlac) {
  // SortedLines puts tree/flac/Song.flac before tree/mp3/Song.mp3, since both share the tree
  // prefix and 'f' sorts before 'm', so the expected group is written in that order.
  const std::string group = flac + "\n" + mp3 + "\n";
  struct {
    const char* args;
    int status;
    std::string out;
  } cases[] = {
      {"", 0, group},                              // title and artist, as the settings say
      {"--tags album", 0, ""},                     // the FLAC has no album
      {"--tags title,ARTIST", 0, group},           // letter case counts nowhere
      {"--fingerprint", 0, group},                 // the same sound
      {"--fingerprint --sensitivity 100", 0, ""},  // but not every byte of it
      {"--tags title --fingerprint", 2, ""},
      {"--tags name", 2, ""},
      {"--sensitivity 20", 2, ""},
  };
  for (const auto& c : cases) {
    TRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    // For the refused cases (status 2) the output is not compared at all.
    if (c.status == 0) {
      EXPECT_EQ(SortedLines(r.out), c.out) << c.args;
    }
  }
}

TEST_F(CliMusic, JsonCarriesTheTags) {
  TRun r = Run("--format json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"mode\": \"music\""), std::string::npos);
  EXPECT_NE(r.out.find("\"title\": \"Song\", \"artist\": \"Band\", \"album\": \"Album\", "
                       "\"track\": \"1\", \"year\": \"2020\""),
            std::string::npos)
      << r.out;
  // The duration and bit rate come from the MP3's encoding in SetUp, not from its tags.
  EXPECT_NE(r.out.find("\"duration\": \"0:04\", \"bitrate\": \"128 kbps\""), std::string::npos);
}

}  // namespace
}  // namespace nrv::testing
