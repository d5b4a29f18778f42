#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/date_time.h"

namespace nrv {

enum class TLogLevel : uint8_t { None = 0, Errors = 1, Warnings = 2, All = 3 };

// The application's diagnostic record: timestamped lines in a daily UTF-16 file.
// Any thread may write. Errors and warnings reach the file at once, information
// lines at the latest one second later (a small timer thread of the log's own).
// Writing never raises: a line that cannot reach the file stays in the capped
// memory buffer for the next flush, and the failure is reported once (until a
// write succeeds again) through the failure reporter.
class TAppLog {
 public:
  TAppLog();
  ~TAppLog();
  TAppLog(const TAppLog&) = delete;
  TAppLog& operator=(const TAppLog&) = delete;

  void Initialize(const std::string& log_directory, int auto_clean_period, TLogLevel level);
  // Level 1 error, 2 warning, 3 information. The message is one line: every
  // control character in it, CR and LF included, is written as an escape, so
  // that a file name put into it can never split or forge a line.
  void WriteLog(const std::string& msg, int level);
  // An entry of two lines: what happened, and the reason (a system's error text,
  // an exception's message), each escaped as above.
  void WriteLog(const std::string& msg, const std::string& detail, int level);
  // printf-style formatting.
  void WriteLogFmt(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void WriteLogException(const std::string& msg, const std::exception& e);
  void WriteLogException(const std::string& msg);  // an exception of unknown type

  std::string LogFileName() const;
  std::string LogDirectory() const;
  // Writes the buffered lines now (the timer does this every second).
  void Flush();
  // Receives the text of a write failure, once per run of failures. The default
  // writes it to standard error. Called with the log's lock held: it must not
  // write to the log.
  void SetFailureReporter(std::function<void(const std::string&)> reporter);
  // The last attempt to write failed (reported, and no write has succeeded
  // since): what was logged meanwhile is not in any file.
  bool WriteFailing() const;

 private:
  // All below run with mutex_ held.
  void FlushLocked();
  bool EnsureFileOpen();
  void DeleteOldLogFiles();
  void CloseFile();
  void TimerLoop();
  void AppendEntry(const std::string& utf8_entry);
  bool TryOpen(const std::string& path);
  void WriteBuffer();
  void ReportFailure(const std::string& cause);

  mutable std::recursive_mutex mutex_;
  std::string log_directory_;
  std::string log_file_name_;
  int auto_clean_period_ = 0;
  TLogLevel level_ = TLogLevel::All;
  int fd_ = -1;
  std::string buffer_;  // UTF-16LE bytes not yet written
  TDateTime last_write_;
  // After every attempt to open a file failed, the next try waits until then, so
  // that an unwritable folder does not stall each writer for seconds.
  TDateTime next_open_attempt_;
  std::function<void(const std::string&)> failure_reporter_;
  bool failure_reported_ = false;

  std::mutex timer_mutex_;
  std::condition_variable timer_cv_;
  bool timer_stop_ = false;
  std::thread timer_;
};

// The process-wide log, created on first use.
TAppLog& AppLog();

// The default folder of the log files, $XDG_STATE_HOME/Norvalis/Logs/.
std::string DefaultLogDirectory();

// One log entry as UTF-8 text ending in CR LF: "hh:nn:ss   #<thread id, padded
// to 10>    [<label>]: <msg>", followed, when `detail` is not empty, by CR LF and
// the detail. Control characters of both are escaped (EscapeControlChars): the
// only line breaks are the entry's own. Used by TAppLog; visible for tests.
std::string FormatLogEntry(const std::tm& local_time, uint64_t thread_id, int level,
                           const std::string& msg, const std::string& detail = {});

// The text with every ASCII control character written as an escape (a backslash
// followed by n, r, t, or x and two hexadecimal digits), so that a name can never split or forge a
// log line; every other byte stays as it is. Used for names put into log lines.
std::string EscapeControlChars(const std::string& text);

}  // namespace nrv
