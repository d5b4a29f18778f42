/*
 * Tests TAppLog and its helpers by writing into a fresh temporary folder for each test and reading
 * the day file back. ReadLogText drops the two-byte mark, joins byte pairs low byte first into
 * UTF-16 units and converts them to UTF-8 through ICU. SplitLines then cuts the text at CRLF, so
 * the assertions work on plain UTF-8 lines. Each fixture test gets its root from mkdtemp and
 * expects the log itself to create state/Logs/. The expected day file name comes from the local
 * date, and TearDown removes the whole tree. Entry levels 1, 2 and 3 appear as the Error, Warning
 * and Info labels.
 */
#include "services/app_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nrv {
namespace {

namespace fs = std::filesystem;

// The range constructor copies every byte unchanged, since the stream is binary and
// istreambuf_iterator skips no whitespace.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of a log file after its byte-order mark, as UTF-8.
std::string ReadLogText(const std::string& path) {
  std::string bytes = ReadBytes(path);
  // The mark is removed only when present, so a file without it is decoded from its first byte.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') bytes.erase(0, 2);
  std::u16string units;
  // Units are little-endian, low byte first. A trailing odd byte is dropped because the loop needs
  // both i and i + 1 in range.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  std::string text;
  // ICU does the UTF-16 to UTF-8 conversion, so a surrogate pair becomes one multi-byte UTF-8
  // sequence.
  icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(text);
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Collects the text before each CRLF; for example "a\r\nb\r\n" gives {"a", "b"}.
  for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
    lines.push_back(text.substr(start, pos - start));
  }
  // Text after the last CRLF, such as a line ended by a lone LF, would otherwise be dropped
  // silently, so it fails the calling test instead.
  EXPECT_EQ(start, text.size()) << "text after the last line break";
  return lines;
}

// Gives nrv, then the local year, month and day joined by dashes, then .log, which is the name the
// tests expect for today's file.
std::string TodayFileName() {
  time_t now = time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "nrv%Y-%m-%d.log", &tm);
  return buf;
}

class AppLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X characters in place, so the template must be a writable array.
    char dir_template[] = "/tmp/nrv_applog_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    root_ = dir_template;
    // Only root_ exists after SetUp. The tests rely on the log creating this folder, and on level
    // None leaving it absent.
    log_dir_ = root_ + "/state/Logs/";  // created by the log itself
    day_file_ = log_dir_ + TodayFileName();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
  std::string log_dir_;
  std::string day_file_;
};

TEST_F(AppLogTest, LevelDecidesWhichEntriesAreWritten) {
  struct Case {
    TLogLevel level;
    bool error, warning, info;
  };
  const Case cases[] = {
      {TLogLevel::None, false, false, false},
      {TLogLevel::Errors, true, false, false},
      {TLogLevel::Warnings, true, true, false},
      {TLogLevel::All, true, true, true},
  };
  for (const Case& c : cases) {
    // Each case starts without the folder, so the None case can check that nothing was created.
    fs::remove_all(log_dir_);
    {
      // The inner scope destroys the log before the file is read back.
      TAppLog log;
      log.Initialize(log_dir_, 0, c.level);
      log.WriteLog("an error", 1);
      log.WriteLog("a warning", 2);
      log.WriteLog("some info", 3);
      log.Flush();
    }
    SCOPED_TRACE(static_cast<int>(c.level));
    if (c.level == TLogLevel::None) {
      EXPECT_FALSE(fs::exists(log_dir_)) << "no file and no folder at level None";
      continue;
    }
    std::string text = ReadLogText(day_file_);
    EXPECT_EQ(text.find("[Error]: an error") != std::string::npos, c.error);
    EXPECT_EQ(text.find("[Warning]: a warning") != std::string::npos, c.warning);
    EXPECT_EQ(text.find("[Info]: some info") != std::string::npos, c.info);
  }
}

TEST_F(AppLogTest, EntryLayoutCarriesTimeAndWritingThread) {
  pid_t main_tid = gettid();
  pid_t other_tid = 0;
  {
    TAppLog log;
    // Passes the folder without its final slash to check that LogDirectory adds it back.
    log.Initialize(log_dir_.substr(0, log_dir_.size() - 1), 0, TLogLevel::All);
    EXPECT_EQ(log.LogDirectory(), log_dir_) << "a trailing separator is added";
    log.WriteLog("Starting application", 3);
    // Writing from a second thread makes the entry carry that thread's id rather than main_tid.
    std::thread other([&] {
      other_tid = gettid();
      log.WriteLog("Disk \xC3\xA4 full", 2);
    });
    other.join();
    EXPECT_EQ(log.LogFileName(), day_file_);
  }
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 2u);

  // The groups are hour, minute, second, a ten-character thread field, the label and the message.
  // The spacing around them is literal: three spaces before the # and four before the bracket.
  const std::regex layout(R"(^(\d\d):(\d\d):(\d\d)   #(.{10})    \[(\w+)\]: (.*)$)");
  struct Expected {
    pid_t tid;
    const char* label;
    const char* message;
  };
  const Expected expected[] = {{main_tid, "Info", "Starting application"},
                               {other_tid, "Warning", "Disk \xC3\xA4 full"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, layout)) << lines[i];
    EXPECT_LT(std::stoi(m[1]), 24);
    EXPECT_LT(std::stoi(m[2]), 60);
    std::string tid = std::to_string(expected[i].tid);
    // The id is left-aligned and padded with spaces to ten characters; for example, id 4242 is
    // followed by six spaces.
    EXPECT_EQ(m[4].str(), tid + std::string(10 - tid.size(), ' '));
    EXPECT_EQ(m[5].str(), expected[i].label);
    EXPECT_EQ(m[6].str(), expected[i].message);
  }
}

TEST(AppLogEntryTest, ThreadIdIsPaddedButNeverCut) {
  std::tm tm{};
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 7;
  EXPECT_EQ(FormatLogEntry(tm, 11840, 3, "Starting application"),
            "14:03:07   #11840         [Info]: Starting application\r\n");
  // A 15-digit id is wider than the field and is written whole, still followed by the four-space
  // gap. The 10-digit case below exactly fills the field.
  EXPECT_EQ(FormatLogEntry(tm, 123456789012345ULL, 1, "x"),
            "14:03:07   #123456789012345    [Error]: x\r\n");
  EXPECT_EQ(FormatLogEntry(tm, 1234567890, 2, "y"), "14:03:07   #1234567890    [Warning]: y\r\n");
}

TEST_F(AppLogTest, NewFileHasBomAndReopeningAddsOnlyABlankLine) {
  // Two logs in turn use the same day file, so the second one opens an existing file.
  for (const char* msg : {"first run", "second run"}) {
    TAppLog log;
    log.Initialize(log_dir_, 0, TLogLevel::All);
    log.WriteLog(msg, 1);
  }
  std::string bytes = ReadBytes(day_file_);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The search starts at offset 2 so that the leading mark itself is not counted.
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos) << "a second byte-order mark";

  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("[Error]: first run"), std::string::npos);
  // Reopening adds one empty line between runs and no new mark.
  EXPECT_EQ(lines[1], "");
  EXPECT_NE(lines[2].find("[Error]: second run"), std::string::npos);
}

TEST_F(AppLogTest, DeletedDayFileIsCreatedAgain) {
  TAppLog log;
  log.Initialize(log_dir_, 0, TLogLevel::All);
  log.WriteLog("before", 1);
  ASSERT_TRUE(fs::exists(day_file_));
  // The file is deleted while the log is still alive. The next write must create a fresh file with
  // its mark and only the new entry.
  fs::remove(day_file_);

  log.WriteLog("after", 1);
  std::string bytes = ReadBytes(day_file_);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[Error]: after"), std::string::npos);
}

TEST_F(AppLogTest, EntriesBeforeInitializeWaitInMemory) {
  TAppLog log;
  // This entry comes before any folder is set, so LogFileName stays empty. The entry is expected
  // in the file later, ahead of entries written after Initialize.
  log.WriteLog("early", 1);
  log.Flush();
  EXPECT_EQ(log.LogFileName(), "");
  log.Initialize(log_dir_, 0, TLogLevel::All);
  log.WriteLog("later", 1);
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[Error]: early"), std::string::npos);
  EXPECT_NE(lines[1].find("[Error]: later"), std::string::npos);
}

TEST_F(AppLogTest, UnopenableFolderKeepsEntriesForALaterFolder) {
  // A folder below a regular file can never be created.
  const std::string blocker = root_ + "/blocker";
  // A regular file named blocker makes blocker/Logs impossible to create, because one of the
  // path's components is not a folder.
  std::ofstream(blocker) << "x";
  TAppLog log;
  log.Initialize(blocker + "/Logs", 0, TLogLevel::All);
  EXPECT_NO_THROW(log.WriteLog("kept", 1));
  EXPECT_NO_THROW(log.WriteLog("kept too", 1));
  EXPECT_EQ(log.LogFileName(), "");

  // A second Initialize with a usable folder lets the flush write both held entries.
  log.Initialize(log_dir_, 0, TLogLevel::All);
  log.Flush();
  std::string text = ReadLogText(day_file_);
  EXPECT_NE(text.find("[Error]: kept\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Error]: kept too\r\n"), std::string::npos);
}

TEST_F(AppLogTest, CleanUpDeletesOldDayFilesOnly) {
  fs::create_directories(log_dir_);
  const std::vector<std::pair<std::string, bool>> files = {
      {"nrv2020-01-01.log", false},                                   // date in the name is old
      {"nrv2020-01-01copy2.log", true},                               // copy files never match
      {"nrv2020-02-31.log", false},                                   // no such date: oldest of all
      {"nrvabcd-ef-gh.log", false},                                   // not numbers: 1899-12-31
      {"other2020-01-01.log", true},    {"nrv9999-01-01.log", true},  // in the future
  };
  for (const auto& [name, keep] : files) std::ofstream(log_dir_ + name) << "old";
  TAppLog log;
  // A keep period of 7 days makes the first write delete files named nrv plus an old date. The
  // table gives the expected outcome for each name.
  log.Initialize(log_dir_, 7, TLogLevel::All);
  log.WriteLog("trigger", 1);
  for (const auto& [name, keep] : files) {
    EXPECT_EQ(fs::exists(log_dir_ + name), keep) << name;
  }
  EXPECT_TRUE(fs::exists(day_file_));
}

TEST_F(AppLogTest, ExceptionEntries) {
  {
    TAppLog log;
    log.Initialize(log_dir_, 0, TLogLevel::Errors);
    // An exception entry takes two lines: the [Error] line, then the exception's what() text on
    // its own line. With no exception passed, the second line reads "unknown exception".
    log.WriteLogException("Failed to scan folder", std::runtime_error("Permission denied"));
    log.WriteLogException("Failed to sort results");
    // WriteLogFmt formats printf-style and, at level 1, still passes the Errors threshold.
    log.WriteLogFmt(1, "Skipped %d files in %s", 3, "/tmp/a");
  }
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("    [Error]: Failed to scan folder"), std::string::npos);
  EXPECT_EQ(lines[1], "Permission denied");
  EXPECT_NE(lines[2].find("    [Error]: Failed to sort results"), std::string::npos);
  EXPECT_EQ(lines[3], "unknown exception");
  EXPECT_NE(lines[4].find("[Error]: Skipped 3 files in /tmp/a"), std::string::npos);
}

TEST_F(AppLogTest, InvalidUtf8IsStillWritten) {
  {
    TAppLog log;
    log.Initialize(log_dir_, 0, TLogLevel::All);
    // The lone \xE4 byte is not valid UTF-8. The test expects the entry to be written with that
    // byte replaced, not dropped and not skipped.
    log.WriteLog("Skipped /data/f\xE4hre.txt", 2);
  }
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[Warning]: Skipped /data/f\xEF\xBF\xBDhre.txt"), std::string::npos);
}

// Limits the size of files this process may write, for the length of a test.
class TFileSizeLimit {
 public:
  // Lowers the soft RLIMIT_FSIZE to the given byte count. The destructor restores the saved limit
  // and signal handler, and copying is deleted so that the restore happens only once.
  explicit TFileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error rather than end the
    // process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved_;
    tight.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(AppLogTest, FailedWriteIsReportedOnceAndNeverRaises) {
  TAppLog log;
  std::vector<std::string> reports;
  log.SetFailureReporter([&](const std::string& text) { reports.push_back(text); });
  log.Initialize(log_dir_, 0, TLogLevel::All);
  log.WriteLog("fits", 1);
  {
    // The limit equals the current file size, so any further append fails.
    TFileSizeLimit full(fs::file_size(day_file_));
    EXPECT_NO_THROW(log.WriteLog("does not fit", 1));
    EXPECT_NO_THROW(log.WriteLog("nor does this", 2));
    // Two failed writes and a flush must together produce exactly one report.
    EXPECT_NO_THROW(log.Flush());
  }
  ASSERT_EQ(reports.size(), 1u);
  // rfind from position 0 checks only that the report starts with the fixed text.
  EXPECT_EQ(reports[0].rfind("Unable to write log. Please check program settings and then "
                             "re-enable logging. Error Message: ",
                             0),
            0u)
      << reports[0];
  // The entries were not lost: they reach the file once writing works again.
  log.Flush();
  // Once the limit is lifted, a plain Flush writes both held entries.
  const std::string text = ReadLogText(day_file_);
  EXPECT_NE(text.find("[Error]: does not fit\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Warning]: nor does this\r\n"), std::string::npos);
}

TEST(AppLogEntryTest, ControlCharactersAreEscapedAndOtherBytesKept) {
  struct Case {
    std::string msg;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"File deleted: /t/a\nb", "File deleted: /t/a\\nb"},
      {"/t/tab\there\rcr", "/t/tab\\there\\rcr"},
      {std::string("/t/esc\x1b[31m\x7f"), "/t/esc\\x1b[31m\\x7f"},
      {"/t/x\r\n14:03:07   #1   [Error]: forged", "/t/x\\r\\n14:03:07   #1   [Error]: forged"},
      {"/t/f\xE4hre \\ \xC2\x85", "/t/f\xE4hre \\ \xC2\x85"},  // other bytes as they are
  };
  for (const Case& c : cases) {
    // A zeroed tm and thread 1 are used, and only the text after the label is compared.
    std::string entry = FormatLogEntry(std::tm{}, 1, 3, c.msg);
    EXPECT_EQ(entry.substr(entry.find("]: ") + 3), c.shown + "\r\n") << c.msg;
  }
  EXPECT_EQ(EscapeControlChars("a\r\nb"), "a\\r\\nb");
  // An entry's own line break separates what happened from the reason.
  const std::string entry = FormatLogEntry(std::tm{}, 1, 1, "Failed: /t/a\nb", "/t/a\nb: gone");
  EXPECT_EQ(entry.substr(entry.find("]: ") + 3), "Failed: /t/a\\nb\r\n/t/a\\nb: gone\r\n");
}

TEST_F(AppLogTest, ConcurrentWritersProduceWholeLines) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 300;
  {
    TAppLog log;
    log.Initialize(log_dir_, 0, TLogLevel::All);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&log, t] {
        for (int i = 0; i < kLinesEach; ++i) {
          // The level 2 + i % 2 alternates between Warning and Info entries.
          log.WriteLog("writer " + std::to_string(t) + " line " + std::to_string(i), 2 + i % 2);
        }
      });
    }
    for (std::thread& w : writers) w.join();
  }
  std::vector<std::string> lines = SplitLines(ReadLogText(day_file_));
  // 4 threads times 300 lines gives 1200 lines. Each must match the whole layout, so no entry is
  // split or merged.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  const std::regex layout(R"(^\d\d:\d\d:\d\d   #\d+ *    \[(Warning|Info)\]: writer \d line \d+$)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, layout)) << line;
}

TEST(AppLogPathsTest, DefaultFolderFollowsXdgStateHome) {
  // The old value is kept, including whether it was unset, so that the environment is left as
  // found.
  const char* saved = std::getenv("XDG_STATE_HOME");
  std::string saved_value = saved ? saved : "";
  setenv("XDG_STATE_HOME", "/tmp/nrv-state", 1);
  // The default folder is the state home followed by two fixed components and a trailing slash.
  EXPECT_EQ(DefaultLogDirectory(), "/tmp/nrv-state/Norvalis/Logs/");
  if (saved) {
    setenv("XDG_STATE_HOME", saved_value.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace nrv
