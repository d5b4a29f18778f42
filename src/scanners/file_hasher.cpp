#include "scanners/file_hasher.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "scanners/file_reader.h"

namespace nrv {
namespace {

// Page alignment lets the kernel copy into the buffer without splitting pages.
constexpr size_t kBufferAlignment = 4096;

struct TFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// One read buffer per thread, kept between files: parallel hashing threads do not
// share it and no file pays for a fresh 4 MiB allocation.
char* ThreadBuffer(size_t size) {
  thread_local std::unique_ptr<char, TFreeDeleter> buffer;
  thread_local size_t capacity = 0;
  if (capacity < size) {
    size_t rounded = (size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
    buffer.reset(static_cast<char*>(std::aligned_alloc(kBufferAlignment, rounded)));
    if (!buffer) {
      capacity = 0;
      throw std::bad_alloc();
    }
    capacity = rounded;
  }
  return buffer.get();
}

bool Finish(TSha256& sha, THashResult& result) {
  if (!sha.Final(result.digest)) {
    result.error = "SHA-256 not available";
    return false;
  }
  result.ok = true;
  return true;
}

bool OpenFor(TFileReader& reader, const std::string& path, THashResult& result) {
  if (!reader.Open(path)) {
    result.error = reader.Error();
    return false;
  }
  result.size = reader.Size();
  result.modified = reader.Modified();
  result.change_time = reader.Changed();
  result.inode = reader.Inode();
  result.read_started = TDateTime::Now();
  return true;
}

// The size and times after reading, in one call: the same ones mean nothing
// touched the file while it was read.
bool ChangedWhileRead(const TFileReader& reader, const THashResult& result) {
  struct stat st {};
  return fstat(reader.Fd(), &st) != 0 || static_cast<int64_t>(st.st_size) != result.size ||
         TDateTime::FromTimespec(st.st_mtim) != result.modified ||
         TDateTime::FromTimespec(st.st_ctim) != result.change_time;
}

}  // namespace

void TSha256::TCtxDeleter::operator()(evp_md_ctx_st* ctx) const {
  EVP_MD_CTX_free(ctx);
}

namespace {

// The algorithm looked up once: an implicit lookup by every context would take a
// lock and search the providers for each of the many small files.
const EVP_MD* Sha256Algorithm() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

}  // namespace

TSha256::TSha256() : ctx_(EVP_MD_CTX_new()) {
  ok_ = ctx_ && Sha256Algorithm() && EVP_DigestInit_ex(ctx_.get(), Sha256Algorithm(), nullptr) == 1;
}

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, size_t n) {
  if (ok_ && n > 0) ok_ = EVP_DigestUpdate(ctx_.get(), data, n) == 1;
}

bool TSha256::Final(TSha256Bytes& out) {
  unsigned int len = 0;
  const bool ok = ok_ && EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) == 1 && len == out.size();
  ok_ = false;  // a context is good for one digest
  return ok;
}

std::string THashResult::Hex() const {
  return ok ? HexOf(digest.data(), digest.size()) : std::string();
}

std::string TSha256::FinalHex() {
  TSha256Bytes md;
  return Final(md) ? HexOf(md.data(), md.size()) : std::string();
}

std::string Sha256Hex(const void* data, size_t n) {
  TSha256 sha;
  sha.Update(data, n);
  return sha.FinalHex();
}

THashResult Sha256OfFirstBlock(const std::string& path, size_t block, bool whole_check,
                               bool memory_only) {
  THashResult result;
  TFileReader reader;
  if (memory_only) reader.MemoryOnlyOnRotatingDisk();
  if (!OpenFor(reader, path, result)) return result;
  char* buffer;
  try {
    buffer = ThreadBuffer(block);
  } catch (const std::bad_alloc&) {
    result.error = "Out of memory";
    return result;
  }
  int64_t n = reader.Read(buffer, block);
  if (n < 0) {
    result.not_in_memory = reader.NotInMemory();
    result.error = reader.Error();
    return result;
  }
  result.bytes_read = n;
  result.from_disk = reader.ReadFromDisk();
  if (whole_check && result.size <= static_cast<int64_t>(block)) {
    result.changed = n != result.size || ChangedWhileRead(reader, result);
  }
  TSha256 sha;
  sha.Update(buffer, static_cast<size_t>(n));
  Finish(sha, result);
  return result;
}

THashResult Sha256OfFile(const std::string& path, const std::function<bool()>& stop_requested,
                         const std::function<void(int64_t)>& on_progress) {
  THashResult result;
  TFileReader reader;
  if (!OpenFor(reader, path, result)) return result;
  char* buffer;
  try {
    buffer = ThreadBuffer(kHashBlockSize);
  } catch (const std::bad_alloc&) {
    result.error = "Out of memory";
    return result;
  }
  reader.AdviseSequential();
  TSha256 sha;
  bool read_error = false;
  for (;;) {
    if (stop_requested && stop_requested()) {
      result.stopped = true;
      break;
    }
    int64_t n = reader.Read(buffer, kHashBlockSize);
    if (n < 0) {
      result.error = reader.Error();
      read_error = true;
      break;
    }
    if (n == 0) break;
    sha.Update(buffer, static_cast<size_t>(n));
    result.bytes_read += n;
    if (on_progress) on_progress(result.bytes_read);
    if (static_cast<size_t>(n) < kHashBlockSize) break;  // end of file reached
  }
  reader.DropCachedPages();
  if (result.stopped || read_error) return result;

  if (result.bytes_read != result.size || ChangedWhileRead(reader, result)) result.changed = true;
  Finish(sha, result);
  return result;
}

}  // namespace nrv
