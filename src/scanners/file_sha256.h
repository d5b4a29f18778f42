#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "engine/app_data.h"
#include "scanners/local_file.h"

namespace nrv {

class TScanEngine;

// A digest kept as bytes rather than as text: a scan may hold millions. The
// first-block digest is only a filter before the whole-file one, so it keeps 8
// of the 32 bytes: a chance match costs one more read, never a wrong group.
struct TDigestState {
  enum TState : uint8_t { kNone, kValue, kOwnPath };
};
template <size_t N>
struct TDigestOf : TDigestState {
  std::array<uint8_t, N> bytes{};
  TState state = kNone;

  // From 2N hexadecimal digits; false (and no change) for anything else.
  bool SetHex(const std::string& hex);
  // The first N bytes of a SHA-256 digest.
  void Set(const std::array<uint8_t, 32>& value) {
    std::copy_n(value.begin(), N, bytes.begin());
    state = kValue;
  }
  template <size_t M>
  void SetPrefixOf(const TDigestOf<M>& other) {
    static_assert(M >= N);
    std::copy_n(other.bytes.begin(), N, bytes.begin());
    state = other.state;
  }
  std::string Hex() const;
};
using TDigest = TDigestOf<32>;
using TShortDigest = TDigestOf<8>;

// A file compared by SHA-256 digests: one of its first 4096 bytes, one of the
// whole file. Each is computed at most once per scan and kept. A file that
// cannot be read (or changed, or whose reading was stopped) gets its own path in
// place of a digest, which equals no other file's.
//
// Most files of a tree never need the whole file's digest (their size or first
// block is their own): the item holds only a pointer to it, and the digest
// itself is kept in the folder's blocks once known.
class TFileSHA256 : public TLocalFile {
 public:
  using TLocalFile::TLocalFile;

  bool IsReady() const override { return HasShortHash() && HasFullHash(); }
  // What the scan has read of the file follows from its digests: the first
  // block with the first-block digest, all of it with the whole one. An item
  // of millions keeps no count of its own.
  int64_t GetAnalyzed() const override;
  // Compute the digests when not yet known. EnsureShortHash tells whether its
  // block had to come from the disk (not from memory). A file that fits in the
  // block is hashed whole by that read, yet keeps only the first-block digest
  // (the first 8 bytes of the whole one): most such files share them with no
  // other file, and the few that do get their whole digest from
  // EnsureFullHash. With `to_cache`, such a file is read as ComputeFullHash
  // reads it, and *to_cache receives its whole digest when it belongs in the
  // cache (no state otherwise).
  bool EnsureShortHash(const TScanEngine& engine, TDigest* to_cache = nullptr);
  // EnsureShortHash for a read beside the walk: on a rotating disk only from
  // memory; false, and the item unchanged, when the data is not there.
  bool TryShortHashFromMemory(const TScanEngine& engine, TDigest* to_cache);
  void EnsureFullHash(const TScanEngine& engine);
  // Reads the whole file for its digest, without the cache. Returns true when
  // the digest belongs in the cache: read completely from the file the scan
  // found, unchanged while read, and last written long enough before the read
  // that a later write cannot leave all of its times as they were.
  bool ComputeFullHash(const TScanEngine& engine);
  // Takes a digest found in the cache. With `keep_whole` false, a file that
  // fits in the first block keeps only its first-block digest, as
  // EnsureShortHash does.
  void TakeCachedFullHash(const std::string& hex, bool keep_whole = true);
  void TakeCachedFullHash(const TSha256Bytes& digest, bool keep_whole = true);
  bool HasShortHash() const { return (Spare() & kStateBits) != TDigestState::kNone; }
  // The first block had to come from the disk: the rest of the file most
  // likely must too, where a file whose first block was in memory most
  // likely is all there.
  bool FirstBlockFromDisk() const { return (Spare() & kFromDisk) != 0; }
  bool HasFullHash() const { return full_ != nullptr; }
  TShortDigest ShortDigest() const;
  TDigest FullDigest() const;
  // What the cache files this item's digest under.
  TCacheKey CacheKey() const;
  std::string ScanContentDigest() const override {
    const TDigest full = FullDigest();
    return full.state == TDigest::kValue ? full.Hex() : std::string();
  }

  // Orders two items' digests as their texts would be ordered by kind: real
  // digests by value, before stand-in paths, which compare by path.
  template <size_t N>
  static int Compare(const TDigestOf<N>& a, const TFileSHA256& fa, const TDigestOf<N>& b,
                     const TFileSHA256& fb);

 private:
  template <size_t N>
  void SetOwnPath(TDigestOf<N>& d) {
    d.state = TDigestOf<N>::kOwnPath;
  }
  void SetShort(const TShortDigest& digest);
  void SetFull(const TDigest& digest);

  bool ShortHash(const TScanEngine& engine, TDigest* to_cache, bool memory_only,
                 bool* not_in_memory);

  // The base item's spare byte holds the first-block digest's state and
  // whether that block came from the disk.
  static constexpr uint8_t kFromDisk = 0x80;
  static constexpr uint8_t kStateBits = 0x7f;
  // The first-block digest's bytes.
  std::array<uint8_t, 8> short_bytes_{};
  // The whole file's 32 bytes in the folder's blocks; null while unknown, and
  // kOwnPathMark for a file that stands for itself.
  const uint8_t* full_ = nullptr;
};

}  // namespace nrv
