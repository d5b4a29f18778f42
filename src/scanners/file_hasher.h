#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/date_time.h"
#include "services/hex.h"

// OpenSSL's digest context (EVP_MD_CTX), named here without its header.
struct evp_md_ctx_st;

namespace nrv {

// SHA-256 of no bytes: the digest of every empty file.
inline constexpr char kEmptySha256[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The first-block digest covers this many bytes; whole files are read in blocks
// of kHashBlockSize.
inline constexpr size_t kFirstBlockSize = 4096;
inline constexpr size_t kHashBlockSize = 262144;

using TSha256Bytes = std::array<uint8_t, 32>;

struct THashResult {
  bool ok = false;  // digest holds the result
  TSha256Bytes digest{};
  std::string error;  // why not ok (empty when stopped)
  int64_t bytes_read = 0;
  bool stopped = false;  // reading ended early on request; no digest
  // The file as it was when opened: the values a cached digest belongs to.
  int64_t size = 0;
  TDateTime modified;
  TDateTime change_time;  // the inode's change time
  uint64_t inode = 0;
  // When reading began (the system's real-time clock).
  TDateTime read_started;
  // Whole-file hashing only: the size, modification or change time differed after reading,
  // or the bytes read did not match the size; the digest may mix old and new
  // content and should not be cached.
  bool changed = false;
  // Some of the bytes had to come from the disk rather than from memory.
  bool from_disk = false;
  // Asked for memory only (see TFileReader): the data is on a rotating disk
  // and not in memory; nothing was read.
  bool not_in_memory = false;

  // The digest as 64 lower-case hexadecimal digits; empty when not ok.
  std::string Hex() const;
};

// SHA-256 fed piece by piece.
class TSha256 {
 public:
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;
  void Update(const void* data, size_t n);
  // False when the digest could not be computed.
  bool Final(TSha256Bytes& out);
  // Lower-case hexadecimal; empty when the digest could not be computed.
  std::string FinalHex();

 private:
  struct TCtxDeleter {
    void operator()(::evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<::evp_md_ctx_st, TCtxDeleter> ctx_;
  bool ok_ = false;
};

// SHA-256 of one block of bytes as lower-case hexadecimal.
std::string Sha256Hex(const void* data, size_t n);

// SHA-256 of the first `block` bytes of the file (fewer when the file is shorter).
// With `whole_check`, a file that fits in the block is checked as a whole-file
// read is (`changed`), so that its digest may be cached; with `memory_only`,
// data that would have to wait for a rotating disk is not read.
THashResult Sha256OfFirstBlock(const std::string& path, size_t block = kFirstBlockSize,
                               bool whole_check = false, bool memory_only = false);

// SHA-256 of the whole file. stop_requested is asked before every block; when it
// answers true, reading ends and the result is stopped without a digest.
// on_progress receives the total bytes read so far after every block.
THashResult Sha256OfFile(const std::string& path, const std::function<bool()>& stop_requested,
                         const std::function<void(int64_t)>& on_progress = {});

}  // namespace nrv
