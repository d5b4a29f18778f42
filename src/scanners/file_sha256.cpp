/*
 * Computes and keeps two SHA-256 digests for each file item: an 8-byte prefix of the digest of the
 * first block, and the full 32-byte digest of the whole file. Each read is checked against the
 * identity the scan recorded. A read error, a file changed since the scan, or a stopped scan gives
 * the item its own path in place of a digest, so it groups with no other file. The short digest's
 * state and a from-disk flag share the base item's spare byte, while the full digest's bytes sit
 * in the folder's blocks behind a pointer. EnsureFullHash looks in the application's hash cache
 * before calling ComputeFullHash, and saves only what that call reports as cacheable.
 */
#include "scanners/file_sha256.h"

#include <algorithm>
#include <cstring>

#include "engine/app_data.h"
#include "engine/scan_engine.h"
#include "scanners/file_hasher.h"
#include "services/app_log.h"
#include "services/hex.h"

namespace nrv {

namespace {

void LogHashError(const TLocalFile& file, const std::string& why) {
  AppLog().WriteLog("Error getting hash for file: " + file.GetFullName(), why, 1);
}

// True only when the read saw the same size, modification time, change time and inode that the
// scan recorded, and the hasher flagged no change during the read.
bool MatchesScan(const TLocalFile& file, const THashResult& r) {
  const TFileIdentity id = file.Identity();
  return r.size == id.size && r.modified == id.modified && r.change_time == id.changed &&
         r.inode == id.inode && !r.changed;
}

// File times are as coarse as one or two seconds on some file systems: a write
// within the same tick as the read leaves them as they were, and the cached
// digest would then be stale. Only a file whose times lie well before the read
// is cached (a time in the future counts as recent).
constexpr int64_t kSettleNs = 2'000'000'000;

// Example: a read that started at 10.0 s gives a limit of 8.0 s. A file modified at 7.9 s passes;
// one modified at 8.5 s does not. The change time must pass as well.
bool SettledBeforeRead(const THashResult& r) {
  const int64_t limit = r.read_started.ns - kSettleNs;
  return r.modified.ns < limit && r.change_time.ns < limit;
}

// The whole-file digest of an item that stands for itself (its address only
// is used).
const uint8_t kOwnPathMark[1] = {0};

}  // namespace

// A 100-byte file with only its short digest counts 100 bytes; a large one counts kFirstBlockSize.
int64_t TFileSHA256::GetAnalyzed() const {
  if (HasFullHash()) return GetSize();
  return HasShortHash() ? std::min<int64_t>(GetSize(), kFirstBlockSize) : 0;
}

TShortDigest TFileSHA256::ShortDigest() const {
  TShortDigest d;
  d.bytes = short_bytes_;
  // The low seven bits hold the state; the from-disk bit is masked off.
  d.state = static_cast<TDigestState::TState>(Spare() & kStateBits);
  return d;
}

TDigest TFileSHA256::FullDigest() const {
  TDigest d;
  // The own-path mark is told apart by its address, so it is compared before any bytes are copied
  // through the pointer.
  if (full_ == kOwnPathMark) {
    d.state = TDigest::kOwnPath;
  } else if (full_) {
    std::copy_n(full_, d.bytes.size(), d.bytes.begin());
    d.state = TDigest::kValue;
  }
  return d;
}

void TFileSHA256::SetShort(const TShortDigest& digest) {
  short_bytes_ = digest.bytes;
  // Keeps the from-disk bit and replaces only the state bits.
  Spare() = static_cast<uint8_t>((Spare() & kFromDisk) | digest.state);
}

void TFileSHA256::SetFull(const TDigest& digest) {
  switch (digest.state) {
    case TDigest::kNone:
      full_ = nullptr;
      break;
    case TDigest::kOwnPath:
      full_ = kOwnPathMark;
      break;
    case TDigest::kValue:
      // Copies the 32 bytes into the folder's storage; the item keeps only the returned pointer.
      full_ = Folder().KeepBytes(digest.bytes.data(), digest.bytes.size());
      break;
  }
}

template <size_t N>
bool TDigestOf<N>::SetHex(const std::string& hex) {
  if (!BytesOfHex(hex, bytes.data(), N)) return false;
  state = kValue;
  return true;
}

template <size_t N>
std::string TDigestOf<N>::Hex() const {
  return HexOf(bytes.data(), N);
}

template <size_t N>
int TFileSHA256::Compare(const TDigestOf<N>& a, const TFileSHA256& fa, const TDigestOf<N>& b,
                         const TFileSHA256& fb) {
  // Different kinds order by enum value: none, then real value, then own path.
  if (a.state != b.state) return a.state < b.state ? -1 : 1;
  if (a.state == TDigestOf<N>::kValue) {
    int c = std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.state == TDigestOf<N>::kOwnPath) {
    // Two own-path items compare by full name, so two different files never compare equal.
    int c = fa.GetFullName().compare(fb.GetFullName());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return 0;
}

// Explicit instantiations, needed because these member definitions exist only in this file.
template struct TDigestOf<8>;
template struct TDigestOf<32>;
template int TFileSHA256::Compare(const TShortDigest&, const TFileSHA256&, const TShortDigest&,
                                  const TFileSHA256&);
template int TFileSHA256::Compare(const TDigest&, const TFileSHA256&, const TDigest&,
                                  const TFileSHA256&);

bool TFileSHA256::EnsureShortHash(const TScanEngine& engine, TDigest* to_cache) {
  return ShortHash(engine, to_cache, false, nullptr);
}

bool TFileSHA256::TryShortHashFromMemory(const TScanEngine& engine, TDigest* to_cache) {
  bool not_in_memory = false;
  ShortHash(engine, to_cache, true, &not_in_memory);
  return !not_in_memory;
}

bool TFileSHA256::ShortHash(const TScanEngine& engine, TDigest* to_cache, bool memory_only,
                            bool* not_in_memory) {
  // Cleared first, so every early return leaves the caller with nothing to cache.
  if (to_cache) to_cache->state = TDigest::kNone;
  // Returns false without reading when the short digest is already known.
  if (HasShortHash()) return false;
  // Of a file no longer than the first block, this is the whole file's digest.
  const bool whole = GetSize() <= static_cast<int64_t>(kFirstBlockSize);
  TDigest digest;
  bool cacheable = false;
  bool from_disk = false;
  if (GetSize() > 0) {
    THashResult r =
        Sha256OfFirstBlock(GetFullName(), kFirstBlockSize, to_cache != nullptr, memory_only);
    from_disk = r.from_disk;
    // The data was not resident: the item stays unchanged, so a later read can try again.
    if (r.not_in_memory) {
      *not_in_memory = true;
      return false;
    }
    if (!r.ok) {
      LogHashError(*this, r.error);
      SetOwnPath(digest);
    } else if (!MatchesScan(*this, r)) {
      LogHashError(*this, "the file changed after it was found");
      SetOwnPath(digest);
    } else {
      digest.Set(r.digest);
      // Only a small file read whole, with settled times, offers its digest to the cache.
      cacheable = to_cache && whole && SettledBeforeRead(r);
    }
  } else {
    digest.SetHex(kEmptySha256);
  }
  TShortDigest short_digest;
  // A stop after the read discards the result, so the item joins no group.
  if (engine.StopRequested()) {
    SetOwnPath(short_digest);
    SetShort(short_digest);
    return from_disk;
  }
  short_digest.SetPrefixOf(digest);
  SetShort(short_digest);
  // Set after SetShort, which keeps only the old from-disk bit.
  if (from_disk) Spare() |= kFromDisk;
  // *to_cache gets the 32-byte digest, not the 8-byte prefix.
  if (whole && cacheable) *to_cache = digest;
  return from_disk;
}

void TFileSHA256::EnsureFullHash(const TScanEngine& engine) {
  if (HasFullHash()) return;
  const bool use_cache = engine.ScanSettings().CacheFileInfo && GetSize() > 0;
  if (use_cache) {
    std::string cached = AppData().FindFileHash(CacheKey());
    // Under a stop request the cached text is ignored, and ComputeFullHash then records the item's
    // own path.
    if (!cached.empty() && !engine.StopRequested()) {
      TakeCachedFullHash(cached);
      // Cached text that is not valid hex leaves no full digest, so the file is read instead.
      if (HasFullHash()) return;
    }
  }
  if (ComputeFullHash(engine) && use_cache) {
    AppData().SaveFileHash(CacheKey(), FullDigest().Hex());
  }
}

TCacheKey TFileSHA256::CacheKey() const {
  const TFileIdentity id = Identity();
  // Size, times and inode sit in the key, so any change to the file misses the cache.
  return TCacheKey{GetFullName(), id.size, id.modified, id.changed, id.inode};
}

void TFileSHA256::TakeCachedFullHash(const std::string& hex, bool keep_whole) {
  TDigest digest;
  if (digest.SetHex(hex)) TakeCachedFullHash(digest.bytes, keep_whole);
}

void TFileSHA256::TakeCachedFullHash(const TSha256Bytes& bytes, bool keep_whole) {
  TDigest digest;
  digest.Set(bytes);
  const bool whole = GetSize() <= static_cast<int64_t>(kFirstBlockSize);
  // With keep_whole false, a small file's full pointer stays null, so nothing is stored in the
  // folder's blocks.
  if (keep_whole || !whole) SetFull(digest);
  // For a file that fits in the first block, the whole digest's prefix is its first-block digest,
  // so no read is needed.
  if (whole) {
    TShortDigest short_digest;
    short_digest.SetPrefixOf(digest);
    SetShort(short_digest);
  }
}

bool TFileSHA256::ComputeFullHash(const TScanEngine& engine) {
  if (HasFullHash()) return false;
  TDigest digest;
  bool cacheable = false;
  if (GetSize() > 0) {
    // The callback lets the hasher stop reading as soon as the engine requests a stop.
    THashResult r = Sha256OfFile(GetFullName(), [&] { return engine.StopRequested(); });
    if (r.stopped) {
      // no digest
    } else if (!r.ok) {
      LogHashError(*this, r.error);
      SetOwnPath(digest);
    } else if (!MatchesScan(*this, r)) {
      LogHashError(*this, "the file changed after it was found");
      SetOwnPath(digest);
    } else {
      digest.Set(r.digest);
      cacheable = SettledBeforeRead(r);
    }
  } else {
    digest.SetHex(kEmptySha256);
  }
  if (engine.StopRequested() || digest.state == TDigest::kNone) {
    // Partial data never becomes a digest, in the item or in the cache.
    SetOwnPath(digest);
    SetFull(digest);
    return false;
  }
  SetFull(digest);
  // A small file's short digest follows from its full one; SetShort keeps the from-disk bit.
  if (GetSize() <= static_cast<int64_t>(kFirstBlockSize)) {
    TShortDigest short_digest;
    short_digest.SetPrefixOf(digest);
    SetShort(short_digest);
  }
  return cacheable;
}

}  // namespace nrv
