/*
 * Tests of the settings store against real files. SetUp gives each test a fresh temporary folder,
 * points the XDG config, data and state variables into it and sends the app log there; it must run
 * before any TAppSettings is built, because the default file name comes from those variables. Each
 * test writes settings files by hand (CRLF lines, byte order marks, UTF-16, corrupt, cut off or
 * unreadable) and checks what loading yields, what saving writes byte for byte, and which lines
 * reach the log. Log checks count a text before and after the step, so lines left by earlier cases
 * do not matter. Message-bus subscriptions watch scan-mode messages and are removed before the
 * results are checked.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/message_bus.h"
#include "engine/messages.h"
#include "platform_test_support.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/settings_file.h"
#include "services/settings_values.h"

namespace nrv {
namespace {

using platform::testing::TScopedEnv;

// Binary mode keeps CR bytes, byte order marks and zero bytes as they are, so saved files can be
// compared byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line reads it; binary mode writes "\r\n" and embedded zero bytes unchanged.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Names come in readdir order, without "." and "..". A folder that cannot be opened gives an empty
// list. The tests compare against a single name, so the order does not matter there.
std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// Real XDG folders in a fresh temporary folder, and the log pointed there.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of templ in place, and root_ takes a copy of the resulting path.
  // The log level All lets every message the tests look for reach the log files.
  void SetUp() override {
    char templ[] = "/tmp/nrv-settings-XXXXXX";
    root_ = mkdtemp(templ);
    config_ = std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", root_ + "/config");
    data_ = std::make_unique<TScopedEnv>("XDG_DATA_HOME", root_ + "/data");
    state_ = std::make_unique<TScopedEnv>("XDG_STATE_HOME", root_ + "/state");
    log_dir_ = root_ + "/testlog";
    AppLog().Initialize(log_dir_, 0, TLogLevel::All);
  }

  // Flushing first makes pending lines land before the log is pointed away. Resetting the scoped
  // variables restores the caller's environment. The folder is removed last.
  void TearDown() override {
    AppLog().Flush();
    AppLog().Initialize("", 0, TLogLevel::All);  // as it was before
    config_.reset();
    data_.reset();
    state_.reset();
    std::filesystem::remove_all(root_);
  }

  // The path a TAppSettings chooses under XDG_CONFIG_HOME when no other file is set; the first
  // test checks SettingsFileName() against it.
  std::string FileName() const { return root_ + "/config/Norvalis/Norvalis.appsettings"; }

  // The text of every log file, as ASCII (the log is UTF-16LE).
  std::string LogText() {
    // Lines from the code just run may still be buffered. Dropping every zero byte turns the ASCII
    // part of UTF-16LE text into plain characters, which is all the searched texts need.
    AppLog().Flush();
    std::string out;
    for (const std::string& name : FolderEntries(log_dir_)) {
      for (char c : ReadFile(log_dir_ + "/" + name)) {
        if (c != '\0') out += c;
      }
    }
    return out;
  }

  // The search restarts one past the last match, so overlapping matches count: "aa" in "aaa" gives
  // 2.
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  // Every field away from its default.
  static TSettings Unusual(const std::string& file_name) {
    // The list holds only fields that default to false. The fields that default to true are not in
    // it and stay false, which the round trip checks through SkipTrash and VerifyFileContents.
    TSettings s;
    for (bool* b :
         {&s.FMaximizeOnStartup, &s.FDisableSafetyLock, &s.FKeepFolderStructure,
          &s.FAutoSaveResults, &s.FExcludeContainer, &s.FIncludeFileName, &s.FIncludeExtension,
          &s.FSkipZeroSize, &s.FSkipSymbolicLinks, &s.FSkipTemporary, &s.FSkipJunctionPoints,
          &s.FSkipHardLinks, &s.FSkipCompressed, &s.FRemoveEmptyFolders, &s.FRemoveEmptyFiles}) {
      *b = true;
    }
    // These default to true; left false here.
    s.FSaveResultsDirectory = "/srv/results dir ";
    s.FSettingsFileName = file_name;
    s.FScanMode = 2;
    s.FQuickTipsIndex = 5;
    s.FLoggingLevel = 1;
    s.FLoggingMaxDays = 30;
    s.FLogDirectory = "/tmp/elsewhere/logs";
    s.FFolderToMoveDups = "/srv/dups";
    TScanSettings& sc = s.FScanSettings;
    sc.FCheckMaxFileSize = sc.FCheckMinFileSize = true;
    sc.FMaxFileSizeIndex = 3;
    sc.FMaxFileSizeValue = 2.5f;
    sc.FMinFileSizeIndex = 0;
    sc.FMinFileSizeValue = 0.75f;
    // The second folder holds a byte that is not valid UTF-8 on its own, so the round trip shows
    // that folder lists keep raw bytes. Keys join section and name with "$$$".
    sc.FFolders["SHA256.Settings$$$IncludeFolders"] = {"/home/u/Pictures/", "/mnt/caf\xE9/"};
    sc.FMasks["SHA256.Settings$$$ExcludeMasks"] = "*.tmp;*.bak";
    sc.FMusicScanInfo.FUseFingerprint = true;
    sc.FMusicScanInfo.FSimilarityThreshold = 65;
    sc.FMusicScanInfo.FTags = TMusicScanTags{true, true, true, false, true, true, false, true};
    sc.FMusicScanInfo.FColumns =
        TMusicScanColumns{false, false, false, false, false, false, false, false};
    sc.FEmailScanInfo = TEmailScanInfo{true, true, true, true, false, false, true, false};
    s.FIgnoreList = {"/proc/", "*/node_modules"};
    return s;
  }

  std::string root_;
  std::string log_dir_;
  std::unique_ptr<TScopedEnv> config_, data_, state_;
};

// With no file present, loading leaves the defaults in place and LoadedFileName stays empty.
// Storing scan data without a loaded file must not create the file.
TEST_F(SettingsStoreTest, NoFileGivesTheDefaultsAndWritesNothing) {
  TAppSettings settings;
  EXPECT_EQ(settings.SettingsFileName(), FileName());
  settings.LoadSettings();
  const TSettings def = DefaultSettings();
  EXPECT_TRUE(settings.CheckForUpdates());
  EXPECT_TRUE(settings.VerifyFileContents());
  EXPECT_TRUE(settings.SkipTrash());
  EXPECT_FALSE(settings.SkipZeroSize());
  EXPECT_EQ(settings.LoggingLevel(), 3);
  EXPECT_EQ(settings.LoggingMaxDays(), 7);
  EXPECT_EQ(settings.LogDirectory(), DefaultLogDirectory());
  EXPECT_EQ(settings.IgnoreList(), def.FIgnoreList);
  EXPECT_FALSE(settings.IgnoreList().empty());
  EXPECT_EQ(settings.ScanSettings().FMaxFileSizeIndex, 1);
  EXPECT_TRUE(settings.ScanSettings().FMusicScanInfo.FColumns.BitRate);
  EXPECT_TRUE(settings.ScanSettings().FEmailScanInfo.FContent);
  EXPECT_FALSE(settings.ScanSettings().FEmailScanInfo.FTo);
  EXPECT_EQ(settings.LoadedFileName(), "");
  EXPECT_TRUE(settings.GetFolders("SHA256.Settings", "IncludeFolders").empty());
  EXPECT_TRUE(settings.ScanSettings().FFolders.empty());
  settings.SaveScanData({"Key=Value"}, "SHA256.Settings.Data");
  EXPECT_FALSE(FileExists(FileName()));
}

TEST_F(SettingsStoreTest, EveryFieldRoundTripsAndUnknownEntriesSurvive) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  // Encoded with the store's own encoder, so the exact text can be searched for in the saved file
  // later.
  const std::string untouched = settings_values::EncodeFolderList({"/old/bbb/"});
  // The file holds a section of another program, another mode's folders and masks, and a data
  // section. Saving must carry all three over.
  WriteFile(FileName(),
            "[Other.Program]\r\nKeep=me\r\n\r\n[BBB.Settings]\r\nIncludeFolders=" + untouched +
                "\r\nIncludeMasks=*.iso\r\n\r\n[SHA256.Settings.Data]\r\n"
                "Column=3\r\n");
  TAppSettings first;
  // Unusual sets FSettingsFileName to FileName(), so SaveSettings writes there, over the
  // hand-written file.
  first.SetAllSettings(Unusual(FileName()));
  first.SaveSettings();

  TAppSettings second;
  second.LoadFromFile(FileName());
  EXPECT_EQ(second.LoadedFileName(), FileName());
  EXPECT_EQ(second.ScanMode(), 2);
  EXPECT_TRUE(second.SkipZeroSize());
  EXPECT_FALSE(second.SkipTrash());
  EXPECT_FALSE(second.VerifyFileContents());
  EXPECT_EQ(second.SaveResultsDirectory(), "/srv/results dir ");
  EXPECT_EQ(second.ScanSettings().FMinFileSizeValue, 0.75f);
  EXPECT_EQ(second.IgnoreList(), (std::vector<std::string>{"/proc/", "*/node_modules"}));
  EXPECT_EQ(second.GetFolders("SHA256.Settings", "IncludeFolders"),
            (std::vector<std::string>{"/home/u/Pictures/", "/mnt/caf\xE9/"}));
  EXPECT_EQ(second.GetMasks("SHA256.Settings", "ExcludeMasks"), "*.tmp;*.bak");
  EXPECT_EQ(second.GetScanData("SHA256.Settings.Data"), (std::vector<std::string>{"Column=3"}));

  // Saving what was loaded writes the same file: no field is lost on the way
  // back, and the entries of other modes are still as they were.
  const std::string saved = ReadFile(FileName());
  // The copy is filled with the saved text first, so SaveToFile starts from the same file. An
  // identical result shows that saving is repeatable and loses nothing.
  const std::string copy = root_ + "/copy.appsettings";
  WriteFile(copy, saved);
  second.SaveToFile(copy);
  EXPECT_EQ(ReadFile(copy), saved);
  EXPECT_NE(saved.find("[Other.Program]\r\nKeep=me\r\n"), std::string::npos);
  EXPECT_NE(saved.find("IncludeFolders=" + untouched + "\r\nIncludeMasks=*.iso\r\n"),
            std::string::npos);
  // rfind from position 0 works as "starts with": the UTF-8 byte order mark followed directly by
  // the first section header.
  EXPECT_EQ(saved.rfind("\xEF\xBB\xBF[", 0), 0u);
  // Every line ends in CRLF. The first "\n" sits right after the first "\r\n", and the counts of
  // "\n" and "\r\n" are equal.
  EXPECT_EQ(saved.find("\n"), saved.find("\r\n") + 1);
  EXPECT_EQ(Count(saved, "\n"), Count(saved, "\r\n"));
}

TEST_F(SettingsStoreTest, FileEdgeCases) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  // The decimal separator written is the one the user's locale does not use, so "1.5" or "1,5" is
  // refused and the value falls back to 0. The empty MaxFileSizeValue also gives 0.
  WriteFile(FileName(),
            "[File Search]\r\nSkipTrash=true\r\nSkipZeroSize=true\r\nScanMode=5\r\n"
            "[ScanOptions]\r\nMinFileSizeValue=1" +
                std::string(1, settings_values::UserDecimalSeparator() == ',' ? '.' : ',') +
                "5\r\nMaxFileSizeValue=\r\n"
                "[IgnoreList]\r\nPaths=" +
                settings_values::EncodeFolderList({"/kept/"}) + "\r\n");
  TAppSettings settings;
  settings.LoadSettings();
  // SkipTrash defaults to true and SkipZeroSize to false, so these two checks show that the word
  // "true" was not taken as a number.
  EXPECT_TRUE(settings.SkipTrash()) << "a word is no integer: the default";
  EXPECT_FALSE(settings.SkipZeroSize()) << "a word is no integer: the default";
  EXPECT_EQ(settings.ScanMode(), 5);
  EXPECT_EQ(settings.ScanSettings().FMinFileSizeValue, 0.0f) << "another locale's separator";
  EXPECT_EQ(settings.ScanSettings().FMaxFileSizeValue, 0.0f);

  // An empty ignore list writes nothing, so the list in the file comes back.
  settings.SetIgnoreList({});
  // The empty list leaves the [IgnoreList] entry in the file untouched, so a fresh load sees
  // "/kept/" again.
  settings.SaveSettings();
  TAppSettings again;
  again.LoadSettings();
  EXPECT_EQ(again.IgnoreList(), (std::vector<std::string>{"/kept/"}));
}

TEST_F(SettingsStoreTest, FolderArgumentForcesModeZeroWithItsMessages) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  WriteFile(FileName(), "[File Search]\r\nScanMode=2\r\n");
  const std::string folder = root_ + "/photos";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

  std::vector<std::pair<TChangeScanModeEvent, int32_t>> seen;
  TAppSettings settings;
  auto id = MessageBus().Subscribe<TChangeScanModeMessage>(
      [&](const TChangeScanModeMessage& m) { seen.emplace_back(m.Event, settings.ScanMode()); });
  // Only the existing absolute folder is kept. The option "-x", the argument starting with "--",
  // the missing path and the relative name are all dropped.
  settings.ProcessCommandLine({"-x", "--" + folder, folder, root_ + "/missing", "relative-none"});
  EXPECT_TRUE(settings.HasExternalPaths());
  // The file says ScanMode=2. The external folder forces mode 0 during loading, and both messages
  // already see 0.
  settings.LoadSettings();
  MessageBus().Unsubscribe(id);

  EXPECT_EQ(settings.ScanMode(), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<TChangeScanModeEvent, int32_t>>{
                      {TChangeScanModeEvent::csmBefore, 0}, {TChangeScanModeEvent::csmAfter, 0}}));
  EXPECT_EQ(settings.ExternalPaths(), (std::vector<std::string>{folder}));
  // ExternalPaths hands the list out once and empties it.
  EXPECT_TRUE(settings.ExternalPaths().empty()) << "handed out once";
  settings.SaveSettings();
  EXPECT_NE(ReadFile(FileName()).find("ScanMode=0\r\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, UnreadableOrCorruptFileGivesDefaultsAndOneLogLine) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  struct TCase {
    const char* name;
    std::string content;
    mode_t mode;
    const char* log_text;
  };
  // The binary case searches for the shorter text, which also matches inside the longer one. Each
  // case still expects exactly one new match.
  const TCase cases[] = {
      {"binary", "[File Search]\r\nSkipTrash=0\r\n" + std::string("\0\x01\x02", 3), 0644,
       "Failed to load settings"},
      {"unreadable", "[File Search]\r\nSkipTrash=0\r\n", 0000,
       "Failed to load settings from file: "},
  };
  for (const TCase& c : cases) {
    // Root can read a file with mode 0000, so the unreadable case would not fail there.
    if (c.mode == 0 && geteuid() == 0) continue;  // root reads every file
    const std::string file = root_ + "/" + c.name + ".appsettings";
    WriteFile(file, c.content);
    chmod(file.c_str(), c.mode);
    const size_t before = Count(LogText(), c.log_text);
    TAppSettings settings;
    settings.LoadFromFile(file);
    EXPECT_TRUE(settings.SkipTrash()) << c.name;
    EXPECT_EQ(settings.LoggingLevel(), 3) << c.name;
    EXPECT_FALSE(settings.IgnoreList().empty()) << c.name;
    // A failed load leaves LoadedFileName empty, as if no file had been found.
    EXPECT_EQ(settings.LoadedFileName(), "") << c.name;
    EXPECT_EQ(Count(LogText(), c.log_text), before + 1) << c.name;
    chmod(file.c_str(), 0644);
  }
}

TEST_F(SettingsStoreTest, SavingReplacesTheFileWholeAndNeverTruncatesIt) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  const std::string old_text = "[Other]\r\nKeep=me\r\n\r\n";
  WriteFile(FileName(), old_text);
  chmod(FileName().c_str(), 0600);
  // A reader that has the old file open keeps seeing it whole: the new content
  // arrives in a new file that is renamed over the old one.
  int old_fd = open(FileName().c_str(), O_RDONLY);
  ASSERT_GE(old_fd, 0);
  TAppSettings settings;
  settings.LoadSettings();
  settings.SaveSettings();
  char buf[256] = {};
  // old_fd was opened before the save. If the save had overwritten the file in place, this read
  // would see the new text; a rename over the old name leaves the old inode whole.
  ssize_t n = pread(old_fd, buf, sizeof buf, 0);
  close(old_fd);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), old_text);
  EXPECT_NE(ReadFile(FileName()).find("[File Search]"), std::string::npos);
  // A single entry means no temporary file was left next to the settings file.
  EXPECT_EQ(FolderEntries(root_ + "/config/Norvalis"),
            (std::vector<std::string>{"Norvalis.appsettings"}));
  // The new file keeps the 0600 permission bits of the file it replaced.
  struct stat st {};
  ASSERT_EQ(stat(FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A full disk in the middle of writing (a file-size limit in a child) leaves
  // the old file as it was and no temporary file behind.
  const std::string before = ReadFile(FileName());
  // The limit applies only in the forked child, so the test process keeps its own limits. With
  // SIGXFSZ ignored, writing past 4096 bytes fails with an error instead of killing the child.
  // Writing 1 MiB (1 << 20) must therefore fail, and exit code 3 means WriteFileAtomically threw.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      WriteFileAtomically(FileName(), std::string(1 << 20, 'x'));
    } catch (const std::exception&) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The failed write left the old content whole, and the folder check shows its temporary file was
  // removed.
  EXPECT_EQ(ReadFile(FileName()), before);
  EXPECT_EQ(FolderEntries(root_ + "/config/Norvalis"),
            (std::vector<std::string>{"Norvalis.appsettings"}));
}

TEST_F(SettingsStoreTest, PerModeEntriesComeFromTheLoadedFileAndDataIsWrittenIntoIt) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  WriteFile(FileName(), "[FAST.Settings]\r\nExcludeFolders=" +
                            settings_values::EncodeFolderList({"/a/", "/b/"}) +
                            "\r\nIncludeMasks=*.jpg\r\n[FAST.Settings.Data]\r\nWidth=10\r\n");
  TAppSettings settings;
  settings.LoadSettings();
  // Section and key are matched without regard to letter case. A missing key gives an empty mask
  // text.
  EXPECT_EQ(settings.GetFolders("fast.settings", "excludefolders"),
            (std::vector<std::string>{"/a/", "/b/"}));
  EXPECT_EQ(settings.GetMasks("FAST.Settings", "IncludeMasks"), "*.jpg");
  EXPECT_EQ(settings.GetMasks("FAST.Settings", "ExcludeMasks"), "");
  // Asked once, the entry is held in memory: a later load re-reads it from the file.
  EXPECT_EQ(settings.ScanSettings().FFolders.count("fast.settings$$$excludefolders"), 1u);

  // The data list given here replaces the file's Width=10; reading it back returns exactly the new
  // lines.
  settings.SaveScanData({"Width=20", "Height=5"}, "FAST.Settings.Data");
  EXPECT_EQ(settings.GetScanData("FAST.Settings.Data"),
            (std::vector<std::string>{"Width=20", "Height=5"}));

  // A stored list reaches the file only with the next save.
  settings.SaveFolders({"/c/"}, "FAST.Settings", "IncludeFolders");
  TAppSettings other;
  other.LoadSettings();
  EXPECT_TRUE(other.GetFolders("FAST.Settings", "IncludeFolders").empty());
  settings.SaveSettings();
  TAppSettings third;
  third.LoadSettings();
  EXPECT_EQ(third.GetFolders("FAST.Settings", "IncludeFolders"), (std::vector<std::string>{"/c/"}));
}

TEST_F(SettingsStoreTest, ReadOnlySettingsNeverWriteTheFile) {
  TAppSettings settings;
  // Read-only mode blocks every write: no file is created at first, and an existing file stays
  // byte for byte the same even after storing new scan data.
  settings.SetReadOnly(true);
  settings.LoadSettings();
  settings.SaveSettings();
  EXPECT_FALSE(FileExists(FileName()));

  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  const std::string text = "[SHA256.Settings.Data]\r\nA=1\r\n";
  WriteFile(FileName(), text);
  settings.LoadSettings();
  settings.SaveScanData({"A=2"}, "SHA256.Settings.Data");
  settings.SaveSettings();
  EXPECT_EQ(ReadFile(FileName()), text);
}

TEST_F(SettingsStoreTest, ResettingKeepsWhatIsNotAPreference) {
  TAppSettings settings;
  TSettings s = Unusual(root_ + "/x.appsettings");
  s.FLoadedFileName = root_ + "/y.appsettings";
  settings.SetAllSettings(s);
  // The preferences go back to their defaults, including scan mode 0. The folder for moved
  // duplicates, the per-mode folders and masks, and both file names are kept.
  settings.ResetToDefaults();
  const TSettings after = settings.AllSettings();
  EXPECT_EQ(after.FScanMode, 0);
  EXPECT_TRUE(after.FSkipTrash);
  EXPECT_FALSE(after.FSkipZeroSize);
  EXPECT_EQ(after.FScanSettings.FMaxFileSizeIndex, 1);
  EXPECT_EQ(after.FIgnoreList, DefaultSettings().FIgnoreList);
  EXPECT_EQ(after.FFolderToMoveDups, "/srv/dups");
  EXPECT_EQ(after.FScanSettings.FFolders, s.FScanSettings.FFolders);
  EXPECT_EQ(after.FScanSettings.FMasks, s.FScanSettings.FMasks);
  EXPECT_EQ(after.FSettingsFileName, s.FSettingsFileName);
  EXPECT_EQ(after.FLoadedFileName, s.FLoadedFileName);

  // The settings dialog's reset: the same preferences, but the scan mode stays
  // and no scan-mode message goes out.
  s.FScanMode = 2;
  settings.SetAllSettings(s);
  int messages = 0;
  auto id = MessageBus().Subscribe<TChangeScanModeMessage>(
      [&](const TChangeScanModeMessage&) { ++messages; });
  // ResetPreferences resets the same fields but keeps scan mode 2 and sends no scan-mode message.
  settings.ResetPreferences();
  MessageBus().Unsubscribe(id);
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(settings.ScanMode(), 2);
  EXPECT_FALSE(settings.SkipZeroSize());
  EXPECT_EQ(settings.FolderToMoveDups(), "/srv/dups");

  // A copy is independent of the live settings.
  TSettings copy = settings.AllSettings();
  copy.FScanSettings.FFolders.clear();
  copy.FIgnoreList.clear();
  EXPECT_FALSE(settings.ScanSettings().FFolders.empty());
  EXPECT_FALSE(settings.IgnoreList().empty());
}

TEST_F(SettingsStoreTest, AFolderOrACutOffFileIsReportedAndLogged) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  struct TCase {
    const char* name;
    bool is_folder;
    std::string content;
    bool unusable;
    int32_t level;  // Logging / Level after loading
    const char* log_text;
  };
  // A folder cannot be loaded at all, so the load is unusable and Level keeps its default of 3.
  // Text cut inside a header still gives the values before the cut, so Level is 2. The UTF-16 case
  // ends on a single byte, half a code unit, and is read as far as it goes, leaving Level at its
  // default.
  const TCase cases[] = {
      {"folder", true, "", true, 3, "Failed to load settings from file: "},
      {"cut-off", false, "[Logging]\r\nLevel=2\r\n[File Sea", false, 2,
       "Settings file may be cut off: "},
      {"utf16-cut-off", false, std::string("\xFF\xFE[\0L\0", 6) + "o", false, 3,
       "Settings file may be cut off: "},
  };
  for (const TCase& c : cases) {
    const std::string file = root_ + "/" + c.name + ".appsettings";
    if (c.is_folder) {
      ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    } else {
      WriteFile(file, c.content);
    }
    const size_t before = Count(LogText(), c.log_text);
    TAppSettings settings;
    settings.SetSettingsFileName(file);
    settings.LoadSettings();
    EXPECT_EQ(settings.LoadUnusable(), c.unusable) << c.name;
    // Every problem text names the file it came from.
    EXPECT_NE(settings.LoadProblem().find(file), std::string::npos) << c.name;
    EXPECT_EQ(settings.LoggingLevel(), c.level) << c.name;
    EXPECT_FALSE(settings.IgnoreList().empty()) << c.name;
    EXPECT_EQ(Count(LogText(), c.log_text), before + 1) << c.name;
  }
  // A whole file has no problem.
  WriteFile(FileName(), "[Logging]\r\nLevel=2\r\n\r\n");
  TAppSettings whole;
  whole.LoadSettings();
  EXPECT_EQ(whole.LoadProblem(), "");
}

TEST_F(SettingsStoreTest, Utf16FileWithByteOrderMarkIsRead) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  const std::string text = "[Logging]\r\nLevel=1\r\nDirectory=/srv/l\xC3\xB6gs\r\n\r\n";
  // The same text as an editor would save it, in both byte orders.
  for (bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // ICU turns the UTF-8 text into UTF-16 code units. Each unit is then written as two bytes in
    // the chosen order, after the matching byte order mark.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    for (int32_t i = 0; i < u.length(); ++i) {
      const char16_t c = u.charAt(i);
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    WriteFile(FileName(), bytes);
    TAppSettings settings;
    settings.LoadSettings();
    EXPECT_EQ(settings.LoggingLevel(), 1) << little;
    EXPECT_EQ(settings.LogDirectory(), "/srv/l\xC3\xB6gs") << little;
    EXPECT_EQ(settings.LoadedFileName(), FileName()) << little;
    EXPECT_EQ(settings.LoadProblem(), "") << little;
    // Saving keeps what was read (written as UTF-8 from then on).
    settings.SaveSettings();
    TAppSettings again;
    again.LoadSettings();
    EXPECT_EQ(again.LoggingLevel(), 1) << little;
    EXPECT_EQ(again.LogDirectory(), "/srv/l\xC3\xB6gs") << little;
  }
}

TEST_F(SettingsStoreTest, SizeLimitsThatAreNoNumberOrTooLargeFallBackToTheDefault) {
  ASSERT_NO_THROW(CreateFolders(root_ + "/config/Norvalis"));
  struct TCase {
    const char* value;
    int index;
    float expected;
  };
  // Infinity, NaN, negative values, values too large for their size index and a value beyond float
  // range all fall back to the default 0. Only 7 at index 3 is kept.
  const TCase cases[] = {
      {"inf", 1, 0},  {"nan", 1, 0},  {"-5", 1, 0}, {"1e30", 3, 0},
      {"9e15", 3, 0}, {"1e39", 0, 0}, {"7", 3, 7},
  };
  for (const TCase& c : cases) {
    WriteFile(FileName(),
              "[ScanOptions]\r\nCheckMinFileSize=1\r\nMinFileSizeValue=" + std::string(c.value) +
                  "\r\nMinFileSizeIndex=" + std::to_string(c.index) + "\r\nMaxFileSizeValue=" +
                  c.value + "\r\nMaxFileSizeIndex=" + std::to_string(c.index) + "\r\n\r\n");
    TAppSettings settings;
    settings.LoadSettings();
    EXPECT_EQ(settings.ScanSettings().FMinFileSizeValue, c.expected) << c.value;
    EXPECT_EQ(settings.ScanSettings().FMaxFileSizeValue, c.expected) << c.value;
  }
}

TEST(SettingsDefaults, RecordsStartFromTheSettingsDefaults) {
  // Mails: sender, subject and content; music: every column shown.
  TEmailScanInfo mail;
  EXPECT_TRUE(mail.FFrom && mail.FSubject && mail.FContent);
  EXPECT_FALSE(mail.FTo || mail.FBodySize || mail.FAttachments || mail.FTimeReceived ||
               mail.FTimeSent);
  EXPECT_EQ(TMusicScanColumns{},
            (TMusicScanColumns{true, true, true, true, true, true, true, true}));
  TAppSettings settings;
  // Loading empty text leaves the mail and music records at their default-constructed values
  // checked above.
  settings.LoadFromStream("");
  EXPECT_EQ(settings.ScanSettings().FEmailScanInfo, TEmailScanInfo{});
  EXPECT_EQ(settings.ScanSettings().FMusicScanInfo, TMusicScanInfo{});
}

}  // namespace
}  // namespace nrv
