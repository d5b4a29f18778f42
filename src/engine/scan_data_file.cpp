#include "engine/scan_data_file.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "services/replacing_file.h"
#include "services/settings_file.h"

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

std::string Inflate(const std::string& path) {
  const std::string packed = ReadWholeFile(path);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("Cannot start the decompressor");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string content;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const size_t old = content.size();
    content.resize(old + kReadBlock);
    z.next_out = reinterpret_cast<Bytef*>(content.data() + old);
    z.avail_out = static_cast<uInt>(kReadBlock);
    rc = inflate(&z, Z_NO_FLUSH);
    content.resize(old + kReadBlock - z.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
      inflateEnd(&z);
      throw std::runtime_error("The scan data ends early (the file is cut off)");
    }
    if (rc != Z_OK) {
      const std::string why = z.msg ? z.msg : "not compressed scan data";
      inflateEnd(&z);
      throw std::runtime_error("The file is not scan data: " + why);
    }
  }
  inflateEnd(&z);
  return content;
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
  TReplacingFile file(path);
  {
    TDeflateSink sink(file);
    std::string head(8, '\0');
    const auto length = static_cast<uint64_t>(settings_block.size());
    for (int i = 0; i < 8; ++i) head[i] = static_cast<char>(length >> (8 * i));
    sink.Write(head);
    sink.Write(settings_block);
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
  const std::string content = Inflate(path);
  TScanDataContent out;
  if (content.size() <= 8) return out;
  uint64_t raw = 0;
  for (int i = 0; i < 8; ++i)
    raw |= static_cast<uint64_t>(static_cast<unsigned char>(content[i])) << (8 * i);
  const auto length = static_cast<int64_t>(raw);
  if (length < 0 || static_cast<uint64_t>(length) > content.size() - 8) {
    throw std::runtime_error("The settings length " + std::to_string(length) +
                             " does not fit the scan data (" + std::to_string(content.size() - 8) +
                             " bytes follow it)");
  }
  if (length == 0) return out;
  out.has_settings = true;
  out.settings_block = content.substr(8, static_cast<size_t>(length));
  size_t pos = 8 + static_cast<size_t>(length);
  // A byte-order mark may lead the list; the names are bytes either way.
  if (content.compare(pos, 3, "\xEF\xBB\xBF") == 0) pos += 3;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    size_t stop = end;
    if (stop > pos && content[stop - 1] == '\r') --stop;
    if (stop > pos) out.files.push_back(UnescapeListedName(content.substr(pos, stop - pos)));
    pos = end + 1;
  }
  return out;
}

}  // namespace nrv
