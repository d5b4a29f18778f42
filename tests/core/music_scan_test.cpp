// Music scans of real audio files, made in each test with FFmpeg's encoders and
// tagged with TagLib.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "action_test_support.h"
#include "audio_test_support.h"
#include "scan_test_support.h"
#include "scanners/file_music.h"
#include "scanners/scanner_music.h"
#include "services/app_log.h"

namespace nrv::testing {
namespace {

namespace fs = std::filesystem;
using G = std::vector<std::vector<std::string>>;

// Five seconds each, different chords.
TSignal SongA() {
  return Chords(
      {{261.6, 329.6, 392.0}, {293.7, 370.0, 440.0}, {329.6, 415.3, 493.9}, {220.0, 277.2, 329.6}},
      1.25);
}
TSignal SongB() {
  return Chords(
      {{196.0, 246.9, 293.7}, {174.6, 220.0, 261.6}, {164.8, 196.0, 246.9}, {146.8, 185.0, 220.0}},
      1.25);
}
TSignal SongC() {
  return Chords({{523.3, 659.3}, {587.3, 740.0}, {659.3, 830.6}, {440.0, 554.4}}, 1.25);
}

// The scan mode used by every run in this file; the registration test below checks that this mode
// yields the scanner with the "Music.Settings" section.
constexpr int kMode = 3;

class MusicScan : public ::testing::Test {
 protected:
  // Registers the modes before any test picks kMode, and sends the log into logs' directory so
  // that LogText can read what a scan wrote.
  void SetUp() override {
    RegisterScanModes(engine);
    AppLog().Initialize(logs.Path(), 0, TLogLevel::All);
  }
  // Re-initializes the log with an empty path, so the log stops writing into this fixture's log
  // directory once the test is over.
  void TearDown() override { AppLog().Initialize("", 0, TLogLevel::All); }

  // Encodes the signal to dir/name, creating its folders first. A failed encoding or tag write is
  // a non-fatal EXPECT, so the path is returned either way. Tags are written only when tags is
  // non-null. The tests pass bitrate 0 for the flac and pcm codecs.
  std::string Make(const std::string& name, const TSignal& signal, const std::string& codec,
                   int bitrate = 0, const TTestTags* tags = nullptr) {
    const std::string path = dir / name;
    fs::create_directories(fs::path(path).parent_path());
    const std::string error = EncodeAudio(path, signal, codec, bitrate);
    EXPECT_EQ(error, "") << name;
    if (tags) {
      EXPECT_TRUE(WriteTags(path, *tags)) << name;
    }
    return path;
  }
  // Makes a byte-for-byte copy. std::filesystem::copy_file with default options throws if the
  // destination already exists, so each name may be used once per test.
  std::string CopyOf(const std::string& from, const std::string& name) {
    const std::string to = dir / name;
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to);
    return to;
  }

  // Scans only dir, with the music masks and a threshold of 80, which SimilarityThreshold turns
  // into a share of 0.8. Logs live in a separate TTempDir, so log files are never part of the
  // scanned tree.
  TScanConfig Config(bool fingerprint, TMusicScanTags tags = {}) {
    TScanConfig c = ConfigFor({dir.Path()});
    c.IncludeMasks = kMusicIncludeMasks;
    c.MusicScanSettings.FUseFingerprint = fingerprint;
    c.MusicScanSettings.FSimilarityThreshold = 80;
    c.MusicScanSettings.FTags = tags;
    return c;
  }

  // Linear search over the engine's files. It returns nullptr when the file is not in the results,
  // as for the lone silent file, or when the file is not a TFileMusic.
  TFileMusic* Music(const std::string& full_name) {
    for (const auto& f : engine.GetAllFiles()) {
      if (f->GetFullName() == full_name) return dynamic_cast<TFileMusic*>(f.get());
    }
    return nullptr;
  }

  // Flushes first so that pending lines are on disk. It then joins every file in the log directory
  // and drops NUL bytes, so text split by NULs in a file is still found as one string.
  std::string LogText() {
    AppLog().Flush();
    std::string out;
    for (const auto& e : fs::directory_iterator(logs.Path())) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      for (char ch : s.str()) {
        if (ch != '\0') out += ch;
      }
    }
    return out;
  }

  TTempDir dir;
  TTempDir logs;
  // One engine per test, reused by every RunScan in it. Each scan replaces the previous groups and
  // files.
  TScanEngine engine;
};

// Turns off title and artist. Every other tag flag keeps TMusicScanTags' default.
TMusicScanTags NoTags() {
  TMusicScanTags t;
  t.FTitle = t.FArtist = false;
  return t;
}

TMusicScanTags TitleOnly() {
  TMusicScanTags t = NoTags();
  t.FTitle = true;
  return t;
}

TEST_F(MusicScan, SameSongAsFlacAndMp3IsADuplicateAtEightyPercent) {
  const auto flac = Make("a/song.flac", SongA(), "flac");
  const auto mp3 = Make("b/song.mp3", SongA(), "libmp3lame", 128000);
  Make("b/other.flac", SongB(), "flac");
  Make("c/third.ogg", SongC(), "libvorbis");
  Make("c/noise.wav", NoiseBursts(3, 5, 6), "pcm_s16le");
  // Fingerprint mode at threshold 80. SongB, SongC and the noise differ from SongA and from each
  // other, so only the FLAC/MP3 pair may group.
  RunScan(engine, kMode, Config(true));
  EXPECT_EQ(GroupNames(engine), (G{{flac, mp3}}));
  ASSERT_TRUE(Music(flac) && Music(mp3));
  const double same = audio::GetSimilarity(Music(flac)->Fingerprint(), Music(mp3)->Fingerprint());
  std::printf("similarity of FLAC and 128 kbit/s MP3 of one song: %.3f\n", same);
  // The same bound as the 80 % threshold set by Config: a lossy MP3 of the same chords must score
  // at least 0.8 against the FLAC.
  EXPECT_GE(same, 0.8);
  // 5 s are 3.4 frames of 8192 samples: the short rest is left out.
  EXPECT_EQ(Music(flac)->Fingerprint().Frames(), 3u);

  // The others are like nothing: not even at the lowest sensitivity, nor with a
  // setting below it (a damaged settings file).
  for (int threshold : {50, 0}) {
    // Both 50 and 0 end up as a share of 0.5, because SimilarityThreshold clamps 0 up to 0.5. So
    // the second pass checks the clamp in a real scan.
    auto c = Config(true);
    c.MusicScanSettings.FSimilarityThreshold = threshold;
    RunScan(engine, kMode, c);
    EXPECT_EQ(GroupNames(engine), (G{{flac, mp3}})) << threshold;
  }
}

// Exact copies are duplicates in every setting: also with no tag chosen, and in
// fingerprint mode also when they are silent (no fingerprint at all), where a
// rule that asks only for fingerprints would leave them out.
TEST_F(MusicScan, EdgeCasesOfTheRuleInEverySetting) {
  // Only the title is set, and the two titles differ only in letter case.
  TTestTags hello{"Hello", "", "", "", 0, 0};
  TTestTags upper{"HELLO", "", "", "", 0, 0};
  // t1 and t2 are different songs in different codecs. Their only link is the title, so grouping
  // them under TitleOnly shows that title comparison ignores case.
  const auto t1 = Make("t1.mp3", SongA(), "libmp3lame", 128000, &hello);
  const auto t2 = Make("t2.flac", SongB(), "flac", 0, &upper);
  const auto e1 = Make("e1.mp3", SongC(), "libmp3lame", 128000);
  const auto e2 = Make("e2.flac", NoiseBursts(5, 5, 4), "flac");
  // s2 is a byte copy of s1. The lone silent file is 4 s rather than 3 s, so it is not a copy of
  // either.
  const auto s1 = Make("s1.wav", Silence(3), "pcm_s16le");
  const auto s2 = CopyOf(s1, "s2.wav");
  const auto lone_silence = Make("s3.wav", Silence(4), "pcm_s16le");
  struct {
    const char* what;
    bool fingerprint;
    TMusicScanTags tags;
    G groups;
  } cases[] = {
      {"title only", false, TitleOnly(), G{{s1, s2}, {t1, t2}}},
      {"no tag", false, NoTags(), G{{s1, s2}}},
      {"fingerprints", true, TitleOnly(), G{{s1, s2}}},
  };
  // The same engine runs each case in turn. Under fingerprints, t1/t2 no longer group, because the
  // songs differ, while the silent copies s1/s2 still do.
  for (const auto& c : cases) {
    RunScan(engine, kMode, Config(c.fingerprint, c.tags));
    EXPECT_EQ(GroupNames(engine), c.groups) << c.what;
  }
  // The rule between two files, as a comparison outside a scan makes it.
  RunScan(engine, kMode, Config(false, TitleOnly()));
  // The cast is null unless the active scanner is a TScannerMusic, hence the ASSERT before any
  // use.
  auto* rule = dynamic_cast<TScannerMusic*>(engine.GetScanner().get());
  ASSERT_TRUE(rule && Music(t1) && Music(t2) && Music(s1) && Music(s2));
  EXPECT_EQ(rule->CompareByRule(*Music(t1), *Music(t2)), 0);
  EXPECT_EQ(rule->CompareByRule(*Music(s1), *Music(s2)), 0);
  EXPECT_NE(rule->CompareByRule(*Music(t1), *Music(s1)), 0);
  // Swapping the arguments must flip the sign: if t1 sorts before s1, then s1 must sort after t1,
  // as a consistent ordering needs.
  EXPECT_EQ(rule->CompareByRule(*Music(t1), *Music(s1)) < 0,
            rule->CompareByRule(*Music(s1), *Music(t1)) > 0);
  // The lone silent file has no fingerprint and is not ready; the two silent
  // copies are ready as copies.
  RunScan(engine, kMode, Config(true));
  // Silent and without a copy, s3 has neither a fingerprint nor a twin, so it is absent from the
  // engine's files.
  EXPECT_EQ(Music(lone_silence), nullptr);
  ASSERT_NE(Music(s1), nullptr);
  EXPECT_TRUE(Music(s1)->Fingerprint().Empty());
  EXPECT_TRUE(Music(s1)->IsReady());
}

TEST(MusicRule, ModeIsRegisteredWithItsSettingsAndFeatures) {
  TScanEngine engine;
  RegisterScanModes(engine);
  // A fresh engine outside the fixture, so registration alone is what makes kMode available.
  ASSERT_TRUE(engine.IsAvaibableScanMode(kMode));
  engine.SetScanMode(kMode);
  auto scanner = engine.GetScanner();
  const TSettingsInfo info = scanner->GetSettingsInfo();
  EXPECT_EQ(info.SectionName, "Music.Settings");
  EXPECT_EQ(info.DataSectionName, "Music.Settings.Data");
  EXPECT_EQ(info.IncludeMasksName, "IncludeMasks");
  EXPECT_EQ(info.DefaultIncludeMasks,
            "*.M4A;*.M4P;*.MP2;*.AAC;*.AIFF;*.APE;*.AU;*.FLAC;*.MID;*.MP3;*.OGG;*.WAV;*.WMA;"
            "*.MP3PRO;*.RM;*.RA");
  EXPECT_FALSE(scanner->ExactMatch());
  EXPECT_TRUE(scanner->SupportedFeatures().Contains(TScannerFeature::sfAudioFingerprint));
  EXPECT_TRUE(scanner->SupportedFeatures().Contains(TScannerFeature::sfCompareMusic));
  EXPECT_TRUE(scanner->SupportedFeatures().Contains(TScannerFeature::sfFileMask));
}

TEST(MusicRule, SimilarityThresholdStaysWithinTheSettingsRange) {
  // Percent maps to share clamped to [0.5, 1.0]: 0 and −3 give 0.5, 80 gives 0.8, 100 and 500 give
  // 1.0.
  const std::pair<int, double> cases[] = {{0, 0.5}, {-3, 0.5}, {80, 0.8}, {100, 1.0}, {500, 1.0}};
  for (const auto& [percent, share] : cases) {
    TMusicScanInfo music;
    music.FSimilarityThreshold = percent;
    EXPECT_DOUBLE_EQ(SimilarityThreshold(music), share) << percent;
  }
}

TEST_F(MusicScan, CorruptAndNonAudioFilesAreSkippedWithALogLine) {
  const auto flac = Make("song.flac", SongA(), "flac");
  const auto mp3 = Make("song.mp3", SongA(), "libmp3lame", 128000);
  // An MP3 whose middle is overwritten: the decoder passes over the damage.
  const auto damaged = Make("damaged.mp3", SongA(), "libmp3lame", 192000);
  {
    // Opens the file for in-place writing without truncating it, then overwrites 4000 bytes from
    // its midpoint. The fixed seed makes the damage the same on every run.
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
    std::mt19937 rng(1);
    for (int i = 0; i < 4000; ++i) f.put(static_cast<char>(rng()));
  }
  // A broken MP3: a tag header and then nothing but noise bytes.
  std::string broken = "ID3\x03";
  // Four bytes plus six NULs make a 10-byte tag header, followed by 20000 seeded random bytes that
  // are not audio.
  broken.append(6, '\0');
  std::mt19937 rng(2);
  for (int i = 0; i < 20000; ++i) broken += static_cast<char>(rng());
  const auto corrupt = dir.WriteFile("corrupt.mp3", broken);
  const auto text = dir.WriteFile("notes.mp3", "These are the words of a song, not its sound.\n");
  const auto empty = dir.WriteFile("empty.ogg", "");
  for (bool fingerprint : {false, true}) {
    RunScan(engine, kMode, Config(fingerprint, NoTags()));
    EXPECT_EQ(engine.GetStatus(), TScanStatus::ssFinished);
    if (fingerprint) {
      // Fingerprints still tie the damaged MP3 to SongA's FLAC and MP3. With NoTags and no
      // fingerprints, nothing groups, since no two files are byte copies.
      EXPECT_EQ(GroupNames(engine), (G{{damaged, flac, mp3}}));
    } else {
      EXPECT_EQ(GroupNames(engine), G{});
    }
    // At least corrupt.mp3, notes.mp3 and empty.ogg are skipped in each mode.
    EXPECT_GE(engine.GetProgress().SkippedFiles, 3);
  }
  const std::string log = LogText();
  for (const auto& bad : {corrupt, text, empty}) {
    EXPECT_NE(log.find("File skipped (content): " + bad), std::string::npos) << bad;
    // Besides the "skipped" line, some other log line must name each bad file after ": ".
    EXPECT_NE(log.find(": " + bad), std::string::npos) << bad;
  }
  // The damaged MP3 leaves a stream error in the log, yet it is never logged as skipped.
  EXPECT_NE(log.find("File stream error: "), std::string::npos);
  EXPECT_EQ(log.find("File skipped (content): " + damaged), std::string::npos);
}

// Each file is decoded at most once (exact copies share one decoding), on the
// scan's workers; asking the items afterwards, as a window does, decodes nothing.
TEST_F(MusicScan, FingerprintOncePerFileAndNeverOnTheCallersThread) {
  const auto flac = Make("a/song.flac", SongA(), "flac");
  const auto copy = CopyOf(flac, "b/song copy.flac");
  const auto mp3 = Make("b/song.mp3", SongA(), "libmp3lame", 128000);
  Make("c/other.ogg", SongB(), "libvorbis");
  RunScan(engine, kMode, Config(true));
  ASSERT_EQ(GroupNames(engine), (G{{flac, copy, mp3}}));
  // The test's own thread: fingerprinting must have run elsewhere.
  const auto me = std::this_thread::get_id();
  auto runs = [&] {
    return std::vector<int>{Music(flac)->FingerprintRuns(), Music(copy)->FingerprintRuns(),
                            Music(mp3)->FingerprintRuns()};
  };
  // The copy's count is 0 because it takes the FLAC's fingerprint, as the hash check below
  // confirms.
  EXPECT_EQ(runs(), (std::vector<int>{1, 0, 1}));
  EXPECT_NE(Music(flac)->FingerprintThread(), me);
  EXPECT_NE(Music(mp3)->FingerprintThread(), me);
  EXPECT_EQ(Music(copy)->Fingerprint().FHashes, Music(flac)->Fingerprint().FHashes);

  auto scanner = engine.GetScanner();
  for (const auto& a : engine.GetAllFiles()) {
    EXPECT_TRUE(a->IsReady());
    // Reads every attribute up to atYear and compares every pair, as a result window would. All
    // three files are in one group, so each comparison is 0.
    for (int attr = 0; attr <= static_cast<int>(TSupportedAttribute::atYear); ++attr) {
      a->GetAttributeValue(static_cast<TSupportedAttribute>(attr));
    }
    for (const auto& b : engine.GetAllFiles()) EXPECT_EQ(scanner->CompareFiles(*a, *b), 0);
  }
  // Unchanged counts show that the attribute reads and comparisons above decoded nothing.
  EXPECT_EQ(runs(), (std::vector<int>{1, 0, 1}));
}

// A file is open only while it is read: a collection larger than the
// descriptor limit scans like any other.
TEST_F(MusicScan, MoreFilesThanDescriptorsAreAllCompared) {
  TTestTags tags;
  G expected;
  // 40 pairs make 80 files. Within a pair the tones differ by 1 Hz and the titles are equal, e.g.
  // pair 3 gives 230 Hz and 231 Hz, both titled "Song 3".
  for (int pair = 0; pair < 40; ++pair) {
    tags.title = "Song " + std::to_string(pair);
    std::vector<std::string> group;
    for (int k = 0; k < 2; ++k) {
      const std::string name = "s" + std::to_string(pair) + "-" + std::to_string(k) + ".wav";
      group.push_back(Make(name, Chords({{200.0 + 10 * pair + k}}, 0.2), "pcm_s16le", 0, &tags));
    }
    expected.push_back(group);
  }
  // Sorted as strings, so "Song 10"'s files come before "Song 2"'s rather than in creation order.
  std::sort(expected.begin(), expected.end());
  engine.SetScanMode(kMode);
  // Initialized before the limit is lowered, so that only the scan itself runs under the tight
  // limit.
  engine.InitializeScan(Config(false, TitleOnly()));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // Counts the descriptors open now, via /proc/self/fd, and allows only 24 more, far fewer than
  // the 80 files.
  tight.rlim_cur = std::distance(fs::directory_iterator("/proc/self/fd"), {}) + 24;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  engine.StartScan();
  engine.WaitForScan();
  // Restores the limit before any assertion, so gtest's output and the later tests run with the
  // usual limit.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(GroupNames(engine), expected);
  // No file was skipped for want of a descriptor.
  EXPECT_EQ(engine.GetProgress().SkippedFiles, 0);
}

TEST_F(MusicScan, TagColumnsShowTagsPlayTimeAndBitRate) {
  // The title holds non-ASCII UTF-8 bytes, which must come back byte for byte.
  TTestTags tags{"M\xc3\xb6rk\xc3\xb6 Song", "The Artists", "First Album", "Folk", 7, 2021};
  const auto mp3 = Make("tagged.mp3", SongA(), "libmp3lame", 128000, &tags);
  const auto copy = CopyOf(mp3, "tagged copy.mp3");
  // The copy puts the MP3 into a group even with fingerprints off, so its attributes can be read
  // from the results.
  RunScan(engine, kMode, Config(false));
  ASSERT_EQ(GroupNames(engine), (G{{copy, mp3}}));
  using A = TSupportedAttribute;
  const std::pair<A, std::string> expected[] = {{A::atTitle, "M\xc3\xb6rk\xc3\xb6 Song"},
                                                {A::atArtist, "The Artists"},
                                                {A::atAlbum, "First Album"},
                                                {A::atGenre, "Folk"},
                                                {A::atTrack, "7"},
                                                {A::atYear, "2021"},
                                                {A::atDuration, "0:05"},
                                                {A::atBitrate, "128 kbps"}};
  for (const auto& [attr, value] : expected) {
    EXPECT_EQ(std::get<std::string>(Music(mp3)->GetAttributeValue(attr)), value)
        << static_cast<int>(attr);
  }
  const auto attrs = engine.GetScanner()->SupportedAttributes();
  // 13 attributes, with atYear last, which is the bound used by the attribute loop in the
  // fingerprint test.
  EXPECT_EQ(attrs.size(), 13u);
  EXPECT_EQ(attrs.back(), A::atYear);
}

// WAV files carry their tags in a RIFF INFO list as often as in ID3v2; a file
// with INFO alone shows its tags, and with both, ID3v2 wins where it has a value.
TEST_F(MusicScan, WavFilesShowTheirInfoTags) {
  const TInfoFields info{{"INAM", "Info Title"}, {"IART", "Info Artist"}, {"IPRD", "Info Album"},
                         {"IGNR", "Jazz"},       {"IPRT", "3/12"},        {"ICRD", "1999-05-01"}};
  const std::string only_info = dir / "only info.wav";
  ASSERT_TRUE(WriteWavWithInfo(only_info, 440, 1, info));
  const std::string both = dir / "both.wav";
  ASSERT_TRUE(WriteWavWithInfo(both, 550, 1, info));
  // The ID3v2 tag sets only the title and track, so artist and year must fall back to the INFO
  // list.
  ASSERT_TRUE(AddId3v2ToWav(both, {{"TITLE", "ID3 Title"}, {"TRACKNUMBER", "7"}}));
  const std::string mp3 = Make("id3.mp3", SongA(), "libmp3lame", 128000);
  // Track and date stay as written ("3/12", "2004-06"), not reduced to numbers.
  ASSERT_TRUE(WriteTagTexts(mp3, {{"TRACKNUMBER", "3/12"}, {"DATE", "2004-06"}}));
  // Copies keep each file in the results.
  for (const auto& f : {only_info, both, mp3})
    CopyOf(f, "copy of " + fs::path(f).filename().string());

  // The copies make exact-copy groups even with no tag chosen, which is what keeps each file in
  // the results.
  RunScan(engine, kMode, Config(false, NoTags()));
  using A = TSupportedAttribute;
  struct {
    std::string file;
    A attr;
    std::string value;
  } expected[] = {
      {only_info, A::atTitle, "Info Title"},
      {only_info, A::atArtist, "Info Artist"},
      {only_info, A::atAlbum, "Info Album"},
      {only_info, A::atGenre, "Jazz"},
      {only_info, A::atTrack, "3/12"},
      {only_info, A::atYear, "1999-05-01"},
      {only_info, A::atDuration, "0:01"},
      {both, A::atTitle, "ID3 Title"},
      {both, A::atTrack, "7"},
      {both, A::atArtist, "Info Artist"},
      {both, A::atYear, "1999-05-01"},
      {mp3, A::atTrack, "3/12"},
      {mp3, A::atYear, "2004-06"},
  };
  for (const auto& e : expected) {
    TFileMusic* m = Music(e.file);
    ASSERT_NE(m, nullptr) << e.file;
    EXPECT_EQ(std::get<std::string>(m->GetAttributeValue(e.attr)), e.value)
        << e.file << " " << static_cast<int>(e.attr);
  }
}

// Track and year are compared as the text the files hold (letter case aside),
// never as the numbers that may start them.
TEST_F(MusicScan, TrackAndYearCompareAsText) {
  // Each set chooses a single tag, so each case tests one field alone.
  TMusicScanTags track = NoTags();
  track.FTrack = true;
  TMusicScanTags year = NoTags();
  year.FYear = true;
  TMusicScanTags artist = NoTags();
  artist.FArtist = true;
  TMusicScanTags title = NoTags();
  title.FTitle = true;
  struct {
    const char* what;
    TMusicScanTags chosen;
    TInfoFields a, b;
    bool same;
  } cases[] = {
      {"track 3/12 and 3", track, {{"IPRT", "3/12"}}, {{"IPRT", "3"}}, false},
      {"track 3/12 twice", track, {{"IPRT", "3/12"}}, {{"IPRT", "3/12"}}, true},
      {"track 03 and 3", track, {{"IPRT", "03"}}, {{"IPRT", "3"}}, false},
      {"track under either INFO name", track, {{"ITRK", "5"}}, {{"IPRT", "5"}}, true},
      {"year 1999 twice", year, {{"ICRD", "1999"}}, {{"ICRD", "1999"}}, true},
      {"year and full date", year, {{"ICRD", "1999"}}, {{"ICRD", "1999-05-01"}}, false},
      {"different years", year, {{"ICRD", "2001"}}, {{"ICRD", "2002"}}, false},
      {"artist from INFO", artist, {{"IART", "Band"}}, {{"IART", "Band"}}, true},
      {"title in another case", title, {{"INAM", "Song"}}, {{"INAM", "SONG"}}, true},
      {"no track at all", track, {{"INAM", "Song"}}, {{"INAM", "Song"}}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh directory per case, scanned alone through IncludePaths, so each scan sees just its
    // own pair.
    TTempDir here;
    // Different tones: the files are never exact copies.
    const std::string a = here / ("a" + std::to_string(n) + ".wav");
    const std::string b = here / ("b" + std::to_string(n) + ".wav");
    ++n;
    ASSERT_TRUE(WriteWavWithInfo(a, 440, 1, c.a));
    ASSERT_TRUE(WriteWavWithInfo(b, 660, 1, c.b));
    TScanConfig config = Config(false, c.chosen);
    config.IncludePaths = {here.Path()};
    RunScan(engine, kMode, config);
    // "no track at all" expects no group: two files both lacking the chosen tag do not match on
    // it.
    EXPECT_EQ(GroupNames(engine), (c.same ? G{{a, b}} : G{})) << c.what;
  }
}

// Music duplicates go through the same checks before an action as any local
// file: a recording that is not a byte copy of the kept file is left while
// contents are verified; an exact copy goes, and its undo restores its bytes.
TEST_F(MusicScan, ActionsCheckMusicDuplicatesLikeOtherFiles) {
  TTempDir data;
  // Points XDG_DATA_HOME at a temporary directory, so the trash that moves and undo use lies
  // inside the test.
  TScopedEnv xdg_data{"XDG_DATA_HOME", data.Path()};
  const auto flac = Make("a/song.flac", SongA(), "flac");
  const auto copy = CopyOf(flac, "b/song.flac");
  const auto mp3 = Make("c/song.mp3", SongA(), "libmp3lame", 128000);
  RunScan(engine, kMode, Config(true));
  ASSERT_EQ(GroupNames(engine), (G{{flac, copy, mp3}}));
  engine.AutoSelect(1);  // nothing checked
  // The first member stays; each other one may go only when its bytes are the
  // kept file's.
  const auto& members = engine.GetGroups()[0]->Files();
  const std::string kept = members[0]->GetFullName();
  for (size_t i = 1; i < members.size(); ++i) {
    // A member is rvSafe only if its bytes equal the kept file's. The FLAC copy qualifies, while
    // the MP3 gets rvContentDiffers.
    const bool same = *ReadAll(members[i]->GetFullName()) == *ReadAll(kept);
    EXPECT_EQ(engine.CheckRemoval(members[i], TResolveAction::raMoveToTrash).verdict,
              same ? TRemovalVerdict::rvSafe : TRemovalVerdict::rvContentDiffers)
        << members[i]->GetFullName();
  }

  auto c = Config(true);
  // Scanning a and b alone leaves just the FLAC and its byte copy, so the delete below passes the
  // content check.
  c.IncludePaths = {dir / "a", dir / "b"};
  RunScan(engine, kMode, c);
  ASSERT_EQ(GroupNames(engine), (G{{flac, copy}}));
  engine.AutoSelect(1);
  const auto gone = engine.GetGroups()[0]->Files()[1];
  const std::string path = gone->GetFullName();
  const std::string before = *ReadAll(path);
  gone->SetChecked(true);
  engine.DeleteSelected(true, {}, {});
  EXPECT_FALSE(PathExists(path));
  // Undo must bring the file back at its path with the bytes saved in before.
  engine.UndoLastAction({}, {});
  ASSERT_TRUE(PathExists(path));
  EXPECT_EQ(*ReadAll(path), before);
}

}  // namespace
}  // namespace nrv::testing
