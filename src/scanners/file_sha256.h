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
class TFileSHA256 : public TLocalFile {
 public:
  using TLocalFile::TLocalFile;

  bool IsReady() const override {
    return short_.state != TDigest::kNone && full_.state != TDigest::kNone;
  }
  // Compute the digests when not yet known. EnsureShortHash tells whether its
  // block had to come from the disk (not from memory); with `cacheable`, a file
  // that fits in the block is read as ComputeFullHash reads it, and *cacheable
  // tells whether its digest, the whole file's, belongs in the cache.
  bool EnsureShortHash(const TScanEngine& engine, bool* cacheable = nullptr);
  // EnsureShortHash for a read beside the walk: on a rotating disk only from
  // memory; false, and the item unchanged, when the data is not there.
  bool TryShortHashFromMemory(const TScanEngine& engine, bool* cacheable);
  void EnsureFullHash(const TScanEngine& engine);
  // Reads the whole file for its digest, without the cache. Returns true when
  // the digest belongs in the cache: read completely from the file the scan
  // found, unchanged while read, and last written long enough before the read
  // that a later write cannot leave all of its times as they were.
  bool ComputeFullHash(const TScanEngine& engine);
  // Takes a digest found in the cache.
  void TakeCachedFullHash(const std::string& hex);
  bool HasShortHash() const { return short_.state != TDigest::kNone; }
  bool HasFullHash() const { return full_.state != TDigest::kNone; }
  const TShortDigest& ShortDigest() const { return short_; }
  const TDigest& FullDigest() const { return full_; }
  // What the cache files this item's digest under.
  TCacheKey CacheKey() const;
  std::string ScanContentDigest() const override {
    return full_.state == TDigest::kValue ? full_.Hex() : std::string();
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

  bool ShortHash(const TScanEngine& engine, bool* cacheable, bool memory_only, bool* not_in_memory);

  TShortDigest short_;
  TDigest full_;
};

}  // namespace nrv
