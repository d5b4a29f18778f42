#pragma once
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nrv {

// The update list the vendor publishes: lines of "Name: value". Names are
// looked up without regard to letter case, each value is what follows the
// first ":" with surrounding spaces and tabs taken off, and the first line of
// a name counts. Its format, and which bytes the signature covers, are in
// docs/file-formats.md.
struct TUpdateList {
  std::string Version;
  std::string DownloadUrl;
  std::string Sha256;     // of the package, 64 hexadecimal digits
  std::string Signature;  // Ed25519, base64
};

TUpdateList ParseUpdateList(std::string_view text);

// The value of the first line called `name`, and whether there was one.
bool FindUpdateListValue(std::string_view text, std::string_view name, std::string& value);

// The bytes the signature covers: the list exactly as received without its
// first "Signature" line (that line's terminator included). Other lines keep
// their bytes and line endings; a list without such a line is returned whole.
std::string SignedPartOfUpdateList(std::string_view text);

// Whether `remote` is a later version than `local`. Both are dot-separated
// decimal numbers compared component by component; a component one of them
// lacks counts as 0, so 7.2 equals 7.2.0.0. Anything that is not such a
// number (an empty component, a letter, a sign, more than 18 digits) is never
// newer.
bool IsNewerVersion(const std::string& remote, const std::string& local);

// Whether the address uses https (the scheme in any letter case) and names a host.
bool IsHttpsUrl(std::string_view url);

// Base64 (standard alphabet, padding required) to bytes; false for anything else.
bool DecodeBase64(std::string_view text, std::string& bytes);

// Checks an Ed25519 signature (base64) over `message` with a public key given
// as base64 of its 32 raw bytes. False with the reason in `why` (English, a
// fixed text) when the key or the signature is malformed or does not match.
bool VerifyEd25519(std::string_view message, std::string_view signature_base64,
                   std::string_view public_key_base64, std::string& why);

// A list that may be offered: it names a version and an https download with
// its SHA-256, and its signature verifies with the key. False with the reason
// (English, fixed text) otherwise. `list` is filled from the text either way.
bool CheckUpdateList(std::string_view text, std::string_view public_key_base64, TUpdateList& list,
                     std::string& why);

// The name a downloaded file is saved under: the last segment of the address's
// path (already percent-decoded) with every "/", control character and
// leading "." taken out; `fallback` when nothing usable is left or the name is
// too long for a file name.
std::string UpdateFileName(const std::string& last_segment, const std::string& fallback);

// A download written to a private name in its folder while it is hashed; it
// takes its own name only when its length and SHA-256 are those announced. A
// download that is not finished so (or fails) is removed.
class TUpdateDownload {
 public:
  TUpdateDownload() = default;
  ~TUpdateDownload();
  TUpdateDownload(const TUpdateDownload&) = delete;
  TUpdateDownload& operator=(const TUpdateDownload&) = delete;

  // Creates the private file in `folder` (made when missing). False with the
  // system's reason in `why`.
  bool Begin(const std::string& folder, const std::string& name, std::string& why);
  bool Append(const char* data, size_t size, std::string& why);
  uint64_t Received() const { return received_; }
  // Checks length and digest, then gives the file its name (never replacing
  // another file: a taken name gets "-1", "-2"... before its extension). The
  // path it was saved as, or false with the reason (English, fixed text first).
  bool Finish(uint64_t expected_size, const std::string& expected_sha256, std::string& saved_path,
              std::string& why);
  // Removes the private file; nothing when none is open.
  void Discard();

 private:
  std::string folder_;
  std::string name_;
  std::string temp_path_;
  int fd_ = -1;
  uint64_t received_ = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> hash_{nullptr, EVP_MD_CTX_free};
};

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);

// The fixed reasons, so that windows can translate them.
extern const char* const kUpdateTooShort;
extern const char* const kUpdateTooLong;
extern const char* const kUpdateDigestMismatch;

}  // namespace nrv
