/*
 * Checks and downloads program updates. An update list is text of "Name: value" lines.
 * ParseUpdateList reads Version, DownloadUrl, Sha256 and Signature. CheckUpdateList requires all
 * four, an https address and a 64-digit hex checksum, and then verifies an Ed25519 signature over
 * the list with its Signature line removed. TUpdateDownload writes the package: Begin opens a
 * uniquely named temporary file in the target folder, Append writes and hashes bytes, and Finish
 * checks size and SHA-256 before renaming to a free name. Discard, which the destructor also runs,
 * closes and removes an unfinished file.
 */
#include "services/update_list.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace nrv {

const char* const kUpdateTooShort = "The downloaded file is shorter than announced";
const char* const kUpdateTooLong = "The downloaded file is longer than announced";
const char* const kUpdateDigestMismatch =
    "The downloaded file's SHA-256 checksum does not match the update list";

namespace {

constexpr size_t kEd25519KeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;
// Longer names than this are refused by most file systems.
constexpr size_t kMaxFileName = 255;

// Trims spaces and tabs only; a text of nothing but blanks gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters are folded, so the result does not depend on the C locale.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Calls `visit(line, begin, end)` for each line; `line` is without its "\n"
// and a "\r" before it, [begin, end) are the line's bytes with its terminator.
template <typename F>
bool ForEachLine(std::string_view text, F visit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack a newline; its end is then the text's size.
    const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line =
        text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
    // Dropping a "\r" before "\n" makes CRLF lists parse like LF lists.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A visitor returning true stops the walk, and ForEachLine then returns true.
    if (visit(line, pos, end)) return true;
    pos = end;
  }
  return false;
}

bool NameOf(std::string_view line, std::string_view& name, std::string_view& value) {
  // Splits at the first colon, so a value may hold colons, as an https address does.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = TrimBlanks(line.substr(0, colon));
  value = TrimBlanks(line.substr(colon + 1));
  return true;
}

bool IsHex64(const std::string& s) {
  // Exactly 64 hex digits, the length of a SHA-256 digest in hex.
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    // Only A-F are lowered, which is enough for hex digits.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Splits a version into its numbers; false when any part is no plain number.
bool VersionNumbers(const std::string& version, std::vector<uint64_t>& numbers) {
  size_t pos = 0;
  while (true) {
    const size_t dot = version.find('.', pos);
    const std::string_view part = std::string_view(version).substr(
        pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // At most 18 digits always fits in uint64_t; an empty part, as in "1..2" or "1.", fails.
    if (part.empty() || part.size() > 18) return false;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // from_chars must use the whole part, so "1a" or "+1" fail.
    if (ec != std::errc() || end != part.data() + part.size()) return false;
    numbers.push_back(n);
    if (dot == std::string::npos) return true;
    pos = dot + 1;
  }
}

std::string SystemReason(const std::string& what) {
  // Must run right after the failing call, before errno can change.
  return what + ": " + std::strerror(errno);
}

}  // namespace

bool FindUpdateListValue(std::string_view text, std::string_view name, std::string& value) {
  // The first matching line wins, and later ones are ignored; value is left as it was when no line
  // matches.
  return ForEachLine(text, [&](std::string_view line, size_t, size_t) {
    std::string_view n, v;
    if (!NameOf(line, n, v) || !EqualNoCase(n, name)) return false;
    value.assign(v);
    return true;
  });
}

TUpdateList ParseUpdateList(std::string_view text) {
  TUpdateList list;
  FindUpdateListValue(text, "Version", list.Version);
  FindUpdateListValue(text, "DownloadUrl", list.DownloadUrl);
  FindUpdateListValue(text, "Sha256", list.Sha256);
  FindUpdateListValue(text, "Signature", list.Signature);
  return list;
}

std::string SignedPartOfUpdateList(std::string_view text) {
  std::string out(text);
  ForEachLine(text, [&](std::string_view line, size_t begin, size_t end) {
    std::string_view n, v;
    if (!NameOf(line, n, v) || !EqualNoCase(n, "Signature")) return false;
    // Only the first Signature line is cut out, with its line end, so the signed text is every
    // other byte of the list as received.
    out = std::string(text.substr(0, begin)) + std::string(text.substr(end));
    return true;
  });
  return out;
}

bool IsNewerVersion(const std::string& remote, const std::string& local) {
  std::vector<uint64_t> r, l;
  // A version that is not only dotted numbers is never newer.
  if (!VersionNumbers(remote, r) || !VersionNumbers(local, l)) return false;
  const size_t n = std::max(r.size(), l.size());
  // Missing parts count as zero, so "1.2" equals "1.2.0"; vectors compare part by part, so "1.10"
  // is newer than "1.9".
  r.resize(n, 0);
  l.resize(n, 0);
  return r > l;
}

bool IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  // The scheme is compared without regard to case, and something must follow it.
  if (url.size() <= kScheme.size() || !EqualNoCase(url.substr(0, kScheme.size()), kScheme)) {
    return false;
  }
  const char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#' && first != ':';
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  // Base64 comes in groups of four characters, each giving three bytes.
  if (text.empty() || text.size() % 4 != 0) return false;
  std::vector<unsigned char> out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes, so the padding is subtracted below: four
  // characters ending in "==" give n = 3, of which 1 byte is kept.
  if (n < 0) return false;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  // "=" only as padding at the very end.
  if (text.find('=') < text.size() - padding) return false;
  bytes.assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n) - padding);
  return true;
}

bool VerifyEd25519(std::string_view message, std::string_view signature_base64,
                   std::string_view public_key_base64, std::string& why) {
  std::string key, signature;
  // An empty key means none was built in, which is reported apart from a malformed one.
  if (public_key_base64.empty()) {
    why = "This program was built without a key to check update lists";
    return false;
  }
  if (!DecodeBase64(public_key_base64, key) || key.size() != kEd25519KeySize) {
    why = "The key this program checks update lists with is malformed";
    return false;
  }
  if (!DecodeBase64(signature_base64, signature) || signature.size() != kEd25519SignatureSize) {
    why = "The update list's signature is malformed";
    return false;
  }
  // The unique_ptrs free the key and the context on every return.
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.data()), key.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) {
    why = "The key this program checks update lists with is malformed";
    return false;
  }
  // Ed25519 hashes the message itself: no digest is named.
  const bool ok =
      EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  if (!ok) why = "The update list's signature does not match";
  return ok;
}

bool CheckUpdateList(std::string_view text, std::string_view public_key_base64, TUpdateList& list,
                     std::string& why) {
  // list is filled even when the checks fail; why names the first missing or malformed field in
  // the order tested.
  list = ParseUpdateList(text);
  if (list.Version.empty()) {
    why = "The update list names no version";
  } else if (list.DownloadUrl.empty()) {
    why = "The update list names no download address";
  } else if (list.Sha256.empty()) {
    why = "The update list has no SHA-256 checksum";
  } else if (list.Signature.empty()) {
    why = "The update list is not signed";
  } else if (!IsHttpsUrl(list.DownloadUrl)) {
    why = "The download address is not an https address";
  } else if (!IsHex64(list.Sha256)) {
    why = "The update list's SHA-256 checksum is malformed";
  } else {
    // The signature covers the list's bytes as received, so a change anywhere but the Signature
    // line makes the check fail.
    if (!VerifyEd25519(SignedPartOfUpdateList(text), list.Signature, public_key_base64, why)) {
      return false;
    }
    // Lowered so it compares directly with the lowercase hex that Sha256Hex and Finish produce.
    list.Sha256 = LowerAscii(list.Sha256);
    return true;
  }
  return false;
}

std::string UpdateFileName(const std::string& last_segment, const std::string& fallback) {
  std::string name;
  for (char c : last_segment) {
    const auto u = static_cast<unsigned char>(c);
    // Slashes and control bytes are dropped, so the name stays a single entry in the chosen
    // folder.
    if (c == '/' || u < 0x20 || u == 0x7f) continue;
    name += c;
  }
  const size_t start = name.find_first_not_of('.');
  // Leading dots are removed: ".." becomes empty and "..x" becomes "x", so no hidden or parent
  // name results.
  name = start == std::string::npos ? std::string() : name.substr(start);
  // Room for the "-N" a taken name gets.
  if (name.empty() || name.size() > kMaxFileName - 8) return fallback;
  return name;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  // Two lowercase hex digits per byte: 32 digest bytes give 64 characters.
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

TUpdateDownload::~TUpdateDownload() {
  Discard();
}

bool TUpdateDownload::Begin(const std::string& folder, const std::string& name, std::string& why) {
  // A download already in progress is dropped first.
  Discard();
  // folder_ ends with "/" unless empty, so names are appended directly; an empty folder means the
  // working directory.
  folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  name_ = name;
  std::error_code ec;
  // Errors are ignored here; a folder that could not be made shows up as the open below failing.
  std::filesystem::create_directories(folder_, ec);
  // A private name beside the final one, so that the rename stays within the
  // file system and nobody takes a half-written file for the package.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_path_ = folder_ + ".norvalis-download-" + std::to_string(random()) + ".part";
    // O_EXCL refuses an existing file, so only a taken name is retried, up to 100 times; any other
    // error stops the loop.
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    why = SystemReason("Cannot create a file in " + folder_);
    temp_path_.clear();
    return false;
  }
  hash_.reset(EVP_MD_CTX_new());
  EVP_DigestInit_ex(hash_.get(), EVP_sha256(), nullptr);
  received_ = 0;
  return true;
}

bool TUpdateDownload::Append(const char* data, size_t size, std::string& why) {
  if (fd_ < 0) {
    why = "No download is open";
    return false;
  }
  // The hash and count include every byte passed in, even when the write below fails; the file
  // then stays open for Discard.
  EVP_DigestUpdate(hash_.get(), data, size);
  received_ += size;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, so the loop cannot spin.
    if (n <= 0) {
      why = SystemReason("Cannot write " + temp_path_);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool TUpdateDownload::Finish(uint64_t expected_size, const std::string& expected_sha256,
                             std::string& saved_path, std::string& why) {
  if (fd_ < 0) {
    why = "No download is open";
    return false;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(hash_.get(), md, &len);
  std::string digest;
  static const char* hex = "0123456789abcdef";
  for (unsigned i = 0; i < len; ++i) {
    digest += hex[md[i] >> 4];
    digest += hex[md[i] & 15];
  }
  bool ok = false;
  // Size is checked before the digest, so a short file is reported as short rather than as a
  // checksum mismatch.
  if (received_ < expected_size) {
    why = kUpdateTooShort;
  } else if (received_ > expected_size) {
    why = kUpdateTooLong;
  } else if (digest != LowerAscii(expected_sha256)) {
    why = kUpdateDigestMismatch;
  } else if (::fsync(fd_) != 0) {
    why = SystemReason("Cannot write " + temp_path_);
  } else {
    ok = true;
  }
  ::close(fd_);
  // With fd_ at -1, Discard removes the file without closing the descriptor again.
  fd_ = -1;
  if (!ok) {
    Discard();
    return false;
  }
  const size_t dot = name_.rfind('.');
  // A dot at index 0 marks a hidden name, not an extension: ".cfg" keeps stem ".cfg" and no
  // extension; "pkg.tar.gz" gives "pkg.tar" and ".gz".
  const std::string stem = dot == std::string::npos || dot == 0 ? name_ : name_.substr(0, dot);
  const std::string ext = stem.size() == name_.size() ? "" : name_.substr(dot);
  for (int n = 0; n < 1000; ++n) {
    const std::string target = folder_ + (n == 0 ? name_ : stem + "-" + std::to_string(n) + ext);
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting, so the next name is tried:
    // "pkg.deb", "pkg-1.deb", up to "pkg-999.deb".
    if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
        0) {
      saved_path = target;
      // Clearing the path keeps Discard and the destructor from unlinking the saved package.
      temp_path_.clear();
      return true;
    }
    if (errno != EEXIST) break;
  }
  why = SystemReason("Cannot name the downloaded file " + folder_ + name_);
  Discard();
  return false;
}

void TUpdateDownload::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  // Both fd_ and temp_path_ are reset, so calling Discard again does nothing.
  temp_path_.clear();
}

}  // namespace nrv
