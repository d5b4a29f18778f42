// The workbook module: the compound-file layer of libgsf for writing and FreeXL
// for reading, behind the core's workbook interfaces.
#include <fcntl.h>
#include <freexl.h>
#include <gsf/gsf.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVALIS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(NORVALIS_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

#include "engine/workbook_backend.h"

namespace nrv {
namespace {

class TGsfWorkbook : public IWorkbookOut {
 public:
  ~TGsfWorkbook() override {
    if (stream_) g_object_unref(stream_);
    if (ole_) g_object_unref(ole_);
    if (sink_) g_object_unref(sink_);
  }

  static std::unique_ptr<IWorkbookOut> Create(const std::string& path, std::string& why) {
    static std::once_flag init;
    std::call_once(init, [] { gsf_init(); });
    auto book = std::make_unique<TGsfWorkbook>();
    GError* error = nullptr;
    book->sink_ = gsf_output_stdio_new(path.c_str(), &error);
    if (!book->sink_) {
      why = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      return nullptr;
    }
    book->ole_ = gsf_outfile_msole_new(book->sink_);
    book->stream_ = book->ole_ ? gsf_outfile_new_child(book->ole_, "Workbook", FALSE) : nullptr;
    if (!book->stream_) {
      why = "the compound file could not be made";
      return nullptr;
    }
    return book;
  }

  bool Write(const void* data, size_t n) override {
    return gsf_output_write(stream_, n, static_cast<const guint8*>(data));
  }
  bool Seek(int64_t offset) override { return gsf_output_seek(stream_, offset, G_SEEK_SET); }
  bool SeekEnd() override { return gsf_output_seek(stream_, 0, G_SEEK_END); }
  bool Close(std::string& why) override {
    // Closing the compound file closes the file under it as well.
    bool ok = gsf_output_close(stream_) && gsf_output_close(GSF_OUTPUT(ole_));
    if (!gsf_output_is_closed(sink_)) ok = gsf_output_close(sink_) && ok;
    if (!ok) {
      const GError* e = gsf_output_error(sink_);
      why = e ? e->message : "write error";
    }
    return ok;
  }

 private:
  GsfOutput* sink_ = nullptr;
  GsfOutfile* ole_ = nullptr;
  GsfOutput* stream_ = nullptr;
};

// Reading. FreeXL (1.0.6) takes the lengths of strings from the records of
// the file and converts them with iconv inside the library: on damaged
// workbooks the address sanitizer saw iconv read up to 65,535 bytes past the
// buffer it was given. Our calls hand FreeXL only the path and out-values of
// the types it declares; iconv is called by FreeXL alone, so the fault is
// the library's, and only a BIFF parser of our own could check every record
// first. So the workbook is read in a child process under limits; the parent
// takes the cells it needs over a pipe, and a child that dies, overruns a
// limit or sends something incomplete means a damaged file.

// The import reads the first three columns; nothing else is sent.
constexpr unsigned short kColumns = 3;
// A BIFF8 sheet has at most 65536 rows.
constexpr unsigned kMaxRows = 65536;
// The reply is refused beyond this; our own export of a million files needs
// well under a fifth of it.
constexpr size_t kMaxReply = 512u << 20;
constexpr int kCpuSeconds = 60;
constexpr int kWallSeconds = 120;
constexpr uint32_t kEndMark = 0x4E525645;  // "EVRN"

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The reply of the child: 'N' (no BIFF8 workbook) or 'Y', the sheet count,
// per sheet its row count and the rows' cells of the first three columns (a
// length and the text each), and the end mark.
class TReplyReader {
 public:
  explicit TReplyReader(const std::string& bytes) : bytes_(bytes) {}
  bool U32(uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Text(std::string& t) {
    uint32_t n = 0;
    if (!U32(n) || bytes_.size() - pos_ < n) return false;
    t.assign(bytes_, pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t pos_ = 1;  // after the 'Y'
};

class TReadWorkbook : public IWorkbookIn {
 public:
  // False when the reply is incomplete.
  bool Parse(const std::string& reply) {
    TReplyReader in(reply);
    uint32_t sheets = 0;
    if (!in.U32(sheets) || sheets > 65535) return false;
    for (uint32_t s = 0; s < sheets; ++s) {
      uint32_t rows = 0;
      if (!in.U32(rows) || rows > kMaxRows) return false;
      std::vector<std::string> cells(static_cast<size_t>(rows) * kColumns);
      for (std::string& cell : cells) {
        if (!in.Text(cell)) return false;
      }
      sheets_.push_back(std::move(cells));
    }
    uint32_t end = 0;
    return in.U32(end) && end == kEndMark && in.AtEnd();
  }

  unsigned SheetCount() const override { return static_cast<unsigned>(sheets_.size()); }
  unsigned Select(unsigned sheet) override {
    selected_ = sheet < sheets_.size() ? &sheets_[sheet] : nullptr;
    return selected_ ? static_cast<unsigned>(selected_->size() / kColumns) : 0;
  }
  std::string Text(unsigned row, unsigned short col) const override {
    if (!selected_ || col >= kColumns || row >= selected_->size() / kColumns) return {};
    return (*selected_)[static_cast<size_t>(row) * kColumns + col];
  }

 private:
  std::vector<std::vector<std::string>> sheets_;
  const std::vector<std::string>* selected_ = nullptr;
};

std::string CellText(const void* handle, unsigned row, unsigned short col) {
  FreeXL_CellValue v{};
  if (freexl_get_cell_value(handle, row, col, &v) != FREEXL_OK) return {};
  char buf[64];
  switch (v.type) {
    case FREEXL_CELL_INT:
      return std::to_string(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      std::snprintf(buf, sizeof buf, "%.15g", v.value.double_value);
      return buf;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return v.value.text_value ? v.value.text_value : "";
    default:
      return {};
  }
}

// The child's whole work: the cells as a reply.
std::string ReadWithFreeXl(const std::string& path) {
  const void* handle = nullptr;
  unsigned int version = 0;
  if (freexl_open(path.c_str(), &handle) != FREEXL_OK ||
      freexl_get_info(handle, FREEXL_BIFF_VERSION, &version) != FREEXL_OK ||
      version != FREEXL_BIFF_VER_8) {
    return "N";
  }
  std::string reply = "Y";
  unsigned int sheets = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) sheets = 0;
  PutU32(reply, sheets);
  for (unsigned int s = 0; s < sheets; ++s) {
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK || cols < kColumns) {
      rows = 0;
    }
    rows = std::min(rows, kMaxRows);
    PutU32(reply, rows);
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < kColumns; ++c) {
        const std::string t = CellText(handle, r, c);
        PutU32(reply, static_cast<uint32_t>(t.size()));
        reply += t;
      }
      if (reply.size() > kMaxReply) return reply;  // the parent refuses it
    }
  }
  PutU32(reply, kEndMark);
  freexl_close(handle);
  return reply;
}

[[noreturn]] void RunChild(const std::string& path, int out) {
  // A sanitizer's report ends the child alone: the hooks a fuzzer or test
  // installed in the parent are not the child's.
#if defined(__SANITIZE_ADDRESS__) || defined(NORVALIS_ADDRESS_SANITIZER)
  __sanitizer_set_death_callback(nullptr);
#endif
  // Signals end the child; the handlers it inherited belong to the parent
  // (a fuzzer's or the program's own) and would run the parent's reports.
  for (int sig : {SIGALRM, SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ}) {
    signal(sig, SIG_DFL);
  }
  auto limit = [](int resource, rlim_t value) {
    const rlimit r{value, value};
    setrlimit(resource, &r);
  };
  limit(RLIMIT_CPU, kCpuSeconds);
  limit(RLIMIT_CORE, 0);
  // 2 GiB beyond what the copy of the parent already maps (with the address
  // sanitizer that includes its shadow memory): a damaged size makes FreeXL's
  // allocation fail in the child instead of taking the machine's memory.
  unsigned long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  if (pages > 0) {
    limit(RLIMIT_AS, static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                         (rlim_t{2} << 30));
  }
  const std::string reply = ReadWithFreeXl(path);
  size_t done = 0;
  while (done < reply.size()) {
    const ssize_t n = write(out, reply.data() + done, reply.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
  _exit(0);
}

std::string ExitText(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU) return "its reading took too long";
    return std::string("its reader stopped with signal ") + std::to_string(sig) + " (" +
           strsignal(sig) + ")";
  }
  return "its reader failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

std::unique_ptr<IWorkbookIn> OpenWorkbook(const std::string& path, std::string& why,
                                          bool& damaged) {
  why.clear();
  damaged = false;
  struct stat st {};
  // A pipe or device would leave the reader waiting for ever.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why = std::string("cannot start its reader: ") + std::strerror(errno);
    return nullptr;
  }
  const pid_t child = fork();
  if (child < 0) {
    why = std::string("cannot start its reader: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(path, fds[1]);
  }
  close(fds[1]);
  std::string reply;
  bool too_large = false, too_slow = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWallSeconds);
  char buf[1 << 16];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      too_slow = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (reply.size() + static_cast<size_t>(n) > kMaxReply + 1) {
      too_large = true;
      break;
    }
    reply.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (too_large || too_slow) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // From here on every failure is the file's.
  damaged = true;
  if (too_large) {
    why = "it holds more cells than a workbook of ours can";
    return nullptr;
  }
  if (too_slow) {
    why = "its reading took too long";
    return nullptr;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = ExitText(status);
    return nullptr;
  }
  if (reply == "N") {
    damaged = false;
    return nullptr;
  }
  auto book = std::make_unique<TReadWorkbook>();
  if (reply.empty() || reply[0] != 'Y' || !book->Parse(reply)) {
    why = "its reader gave an incomplete answer";
    return nullptr;
  }
  damaged = false;
  return book;
}

}  // namespace
}  // namespace nrv

extern "C" __attribute__((visibility("default"))) const void* norvalis_module_table(int version) {
  static const nrv::TWorkbookBackend table{&nrv::TGsfWorkbook::Create, &nrv::OpenWorkbook};
  return version == nrv::kWorkbookBackendVersion ? &table : nullptr;
}
