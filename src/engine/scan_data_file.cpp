#include "engine/scan_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/damaged_file.h"
#include "services/ini_file.h"
#include "services/replacing_file.h"

namespace nrv {

namespace {

constexpr size_t kReadBlock = 1048575;

// Feeds bytes through deflate into the file.
class TDeflateSink {
 public:
  explicit TDeflateSink(TReplacingFile& file) : file_(file), out_(1 << 18, '\0') {
    if (deflateInit(&z_, Z_BEST_COMPRESSION) != Z_OK) {
      throw std::runtime_error("Cannot start the compressor");
    }
    // Level 9 with its match search cut from 4096 to 256 candidates: a list of
    // paths, where most lines share long prefixes, packs just as small (the
    // same size for a million generated paths) in less than half the time.
    deflateTune(&z_, 32, 258, 258, 256);
    pending_.reserve(1 << 18);
  }
  ~TDeflateSink() { deflateEnd(&z_); }
  void Write(const std::string& bytes) {
    pending_ += bytes;
    if (pending_.size() >= (1u << 18)) Drain(Z_NO_FLUSH);
  }
  void Finish() { Drain(Z_FINISH); }

 private:
  void Drain(int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    z_.avail_in = static_cast<uInt>(pending_.size());
    int rc;
    do {
      z_.next_out = reinterpret_cast<Bytef*>(out_.data());
      z_.avail_out = static_cast<uInt>(out_.size());
      rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("The compressor failed");
      file_.Write(out_.data(), out_.size() - z_.avail_out);
    } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    pending_.clear();
  }

  TReplacingFile& file_;
  z_stream z_{};
  std::string pending_;
  std::string out_;
};

// Reads the file in blocks and inflates it piece by piece, so that no more is
// ever held than the reader asked for.
class TInflateReader {
 public:
  explicit TInflateReader(const std::string& path) : in_(kReadBlock, '\0') {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Cannot open " + path);
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd_);
      throw std::runtime_error(path + " is no regular file");
    }
    packed_size_ = static_cast<uint64_t>(st.st_size);
    if (inflateInit(&z_) != Z_OK) {
      close(fd_);
      throw std::runtime_error("Cannot start the decompressor");
    }
  }
  ~TInflateReader() {
    inflateEnd(&z_);
    close(fd_);
  }
  TInflateReader(const TInflateReader&) = delete;
  TInflateReader& operator=(const TInflateReader&) = delete;

  uint64_t PackedSize() const { return packed_size_; }

  // Appends up to `max` inflated bytes to `out`; false once the stream has
  // ended. Throws TDamagedFileError for a stream that is cut off or corrupt.
  bool More(std::string& out, size_t max) {
    if (ended_) return false;
    const size_t old = out.size();
    out.resize(old + max);
    z_.next_out = reinterpret_cast<Bytef*>(out.data() + old);
    z_.avail_out = static_cast<uInt>(max);
    while (z_.avail_out != 0 && !ended_) {
      if (z_.avail_in == 0 && !at_eof_) Refill();
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc == Z_BUF_ERROR ||
                 (rc == Z_OK && z_.avail_in == 0 && at_eof_ && z_.avail_out != 0)) {
        out.resize(old + max - z_.avail_out);
        throw TDamagedFileError("The scan data ends early (the file is cut off)");
      } else if (rc != Z_OK) {
        out.resize(old + max - z_.avail_out);
        throw TDamagedFileError(std::string("The file is damaged or no scan data: ") +
                                (z_.msg ? z_.msg : "not compressed scan data"));
      }
    }
    out.resize(old + max - z_.avail_out);
    return !ended_;
  }

 private:
  void Refill() {
    ssize_t n;
    do {
      n = read(fd_, in_.data(), in_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw std::system_error(errno, std::generic_category(), "Cannot read scan data");
    at_eof_ = n == 0;
    z_.next_in = reinterpret_cast<Bytef*>(in_.data());
    z_.avail_in = static_cast<uInt>(n);
  }

  int fd_ = -1;
  uint64_t packed_size_ = 0;
  z_stream z_{};
  std::string in_;
  bool at_eof_ = false;
  bool ended_ = false;
};

// The section the writer adds to the settings block: how many names the list
// holds and how many bytes it takes. It bounds the reading before the list is
// read and must agree with the list afterwards.
constexpr char kListSection[] = "ScanDataList";
constexpr char kListHeader[] = "[ScanDataList]";

// A settings file is a few kilobytes, a large ignore list some hundred.
constexpr uint64_t kMaxSettingsBlock = 64ull << 20;
// Deflate cannot shrink anything by more than about 1032 to 1.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Files written before the list section: real lists of names pack 10 to 15
// times; a list allowed 256 times its file (and 16 MiB in any case) is read,
// anything beyond is refused rather than inflated on.
constexpr uint64_t kUncountedListRatio = 256;
constexpr uint64_t kUncountedListFloor = 16ull << 20;

bool IsListHeader(const std::string& line) {
  std::string t = line;
  while (!t.empty() && (t.back() == '\r' || t.back() == ' ' || t.back() == '\t')) t.pop_back();
  return t.size() == sizeof kListHeader - 1 &&
         std::equal(t.begin(), t.end(), kListHeader, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The block without the list section (and without its empty line after it);
// every other byte stays.
std::string WithoutListSection(const std::string& block) {
  std::string out;
  bool skipping = false;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t end = block.find('\n', pos);
    end = end == std::string::npos ? block.size() : end + 1;
    const std::string line = block.substr(pos, end - pos);
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (IsListHeader(bare)) {
      skipping = true;
    } else if (skipping && !bare.empty() && bare[0] == '[') {
      skipping = false;
    }
    if (!skipping) out += line;
    pos = end;
  }
  return out;
}

// A count of the list section: decimal digits only.
bool ParseCount(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page)
                               : UINT64_MAX;
}

[[noreturn]] void Damaged(const std::string& why) {
  throw TDamagedFileError("The scan data file is damaged: " + why);
}

// One line of the list (its line end removed): a full name, plain or escaped.
void TakeListedLine(std::string line, uint64_t number, std::vector<std::string>& files) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  if (line.empty()) Damaged("line " + std::to_string(number) + " of the list of files is empty");
  if (line.find('\0') != std::string::npos) {
    Damaged("line " + std::to_string(number) + " of the list of files holds a zero byte");
  }
  std::string name = UnescapeListedName(line);
  if (name.empty() || name[0] != '/') {
    Damaged("line " + std::to_string(number) + " of the list of files is no full name");
  }
  files.push_back(std::move(name));
}

}  // namespace

std::string EscapeListedName(const std::string& name) {
  if (name.find_first_of("\r\n") == std::string::npos && (name.empty() || name[0] != '%')) {
    return name;
  }
  std::string out = "%";
  for (char c : name) {
    if (c == '%') {
      out += "%25";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeListedName(const std::string& line) {
  if (line.empty() || line[0] != '%') return line;
  std::string out;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '%' && i + 2 < line.size()) {
      const std::string code = line.substr(i + 1, 2);
      if (code == "25" || code == "0D" || code == "0A") {
        out.push_back(code == "25" ? '%' : code == "0D" ? '\r' : '\n');
        i += 2;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

void WriteScanDataFile(const std::string& path, const std::string& settings_block,
                       const std::vector<IFileInfoPtr>& files) {
  uint64_t list_bytes = 0;
  for (const auto& f : files) list_bytes += EscapeListedName(f->GetFullName()).size() + 2;
  std::string block = WithoutListSection(settings_block);
  if (!block.empty() && block.back() != '\n') block += "\r\n";
  block += std::string(kListHeader) + "\r\nFiles=" + std::to_string(files.size()) +
           "\r\nBytes=" + std::to_string(list_bytes) + "\r\n\r\n";

  TReplacingFile file(path);
  {
    TDeflateSink sink(file);
    std::string head(8, '\0');
    const auto length = static_cast<uint64_t>(block.size());
    for (int i = 0; i < 8; ++i) head[i] = static_cast<char>(length >> (8 * i));
    sink.Write(head);
    sink.Write(block);
    std::string lines;
    for (const auto& f : files) {
      lines += EscapeListedName(f->GetFullName());
      lines += "\r\n";
      if (lines.size() >= (1u << 16)) {
        sink.Write(lines);
        lines.clear();
      }
    }
    sink.Write(lines);
    sink.Finish();
  }
  file.Commit();
}

TScanDataContent ReadScanDataFile(const std::string& path) {
  TInflateReader in(path);
  std::string head;
  bool more = true;
  while (more && head.size() < 9) more = in.More(head, 9 - head.size());
  TScanDataContent out;
  if (head.size() <= 8) return out;
  uint64_t raw = 0;
  for (int i = 0; i < 8; ++i)
    raw |= static_cast<uint64_t>(static_cast<unsigned char>(head[i])) << (8 * i);
  const auto length = static_cast<int64_t>(raw);
  if (length < 0 || static_cast<uint64_t>(length) > kMaxSettingsBlock) {
    Damaged("the settings length " + std::to_string(length) + " is impossible");
  }
  std::string block = head.substr(8);
  while (more && block.size() < static_cast<uint64_t>(length)) {
    more = in.More(block, static_cast<size_t>(length) - block.size());
  }
  if (block.size() < static_cast<uint64_t>(length)) {
    Damaged("the settings length " + std::to_string(length) + " does not fit the scan data (" +
            std::to_string(block.size()) + " bytes follow it)");
  }
  if (length == 0) return out;
  std::string pending = block.substr(static_cast<size_t>(length));
  block.resize(static_cast<size_t>(length));
  // The writer ends the settings with a line end; a length one off in either
  // direction splits a line there.
  if (block.back() != '\n') Damaged("the settings length does not end at a line end");

  const TIniFile ini = TIniFile::Parse(block);
  const bool counted = ini.SectionExists(kListSection);
  uint64_t count = 0, limit = 0;
  if (counted) {
    if (!ParseCount(ini.ReadString(kListSection, "Files", ""), count) ||
        !ParseCount(ini.ReadString(kListSection, "Bytes", ""), limit)) {
      Damaged("the counts of its list are no numbers");
    }
    if (limit > kMaxDeflateRatio * in.PackedSize() + 4096 || count > limit / 3) {
      Damaged("its list cannot have " + std::to_string(count) + " names in " +
              std::to_string(limit) + " bytes");
    }
    if (limit + count * sizeof(std::string) > PhysicalMemory() / 2) {
      throw std::runtime_error("The scan data lists more files (" + std::to_string(count) +
                               ") than this computer's memory can hold");
    }
    out.files.reserve(static_cast<size_t>(count));
  } else {
    limit = kUncountedListFloor + kUncountedListRatio * in.PackedSize();
  }
  out.has_settings = true;
  out.settings_block = counted ? WithoutListSection(block) : std::move(block);

  // Without counts, each name is charged what it costs in memory, so that a
  // list of tiny names cannot make many times the budget.
  uint64_t list_bytes = pending.size(), charged = pending.size();
  uint64_t line = 0;
  for (;;) {
    if ((counted ? list_bytes : charged) > limit || (counted && line > count)) {
      Damaged(counted ? "its list is longer than its header says"
                      : "its list inflates far beyond the size of the file");
    }
    // No name holds a zero byte: a run of them is refused at once, not read
    // to its end looking for a line end.
    if (pending.find('\0') != std::string::npos) Damaged("its list of files holds a zero byte");
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      TakeListedLine(pending.substr(start, nl - start), ++line, out.files);
      charged += sizeof(std::string);
    }
    pending.erase(0, start);
    if (!more) break;
    const size_t before = pending.size();
    more = in.More(pending, kReadBlock);
    list_bytes += pending.size() - before;
    charged += pending.size() - before;
  }
  if (!pending.empty()) Damaged("the last name of its list has no line end");
  if (counted && (list_bytes != limit || out.files.size() != count)) {
    Damaged("its list holds " + std::to_string(out.files.size()) + " names in " +
            std::to_string(list_bytes) + " bytes, its header says " + std::to_string(count) +
            " in " + std::to_string(limit));
  }
  return out;
}

}  // namespace nrv
