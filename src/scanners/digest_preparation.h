#pragma once
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "engine/app_data.h"
#include "engine/comparison_preparer.h"
#include "scanners/file_sha256.h"

namespace nrv {

class TScanEngine;

// Computes, in parallel, the first-block digests of the items (all
// `TFileSHA256` or derived, sorted largest first) that share their size, and
// names when the options ask for it, then the whole-file digests of those whose
// first-block digest is shared, taking the cache in batches. An item whose file
// cannot be read is marked unreadable.
void PrepareDigests(const TScanEngine& engine, const std::vector<IFileInfo*>& files,
                    IPrepareProgress& progress);

// A file that fits in the first block is hashed whole by that read, so its
// digest is looked up in the cache before and kept there after. Takes from the
// cache the digests of those `files` (all `TFileSHA256`) that fit and have none
// yet (keeping, as the read would, only their first-block digests), calling
// `taken` for each.
void TakeSmallFilesFromCache(std::span<TLocalFile* const> files,
                             const std::function<bool()>& stop_requested,
                             const std::function<void(TFileSHA256*)>& taken);
// Rows of the cache are written in transactions of this many; a key holds the
// file's whole path, so a million at once would cost more memory than the
// scan's items.
inline constexpr size_t kCacheBatch = 8192;

// Appends to `entries` the cache rows of the whole-file digests `digests` (one
// for each of the `files`; those without a value are left out).
void AppendCacheEntries(std::span<TLocalFile* const> files, std::span<const TDigest> digests,
                        std::vector<TCacheDigestEntry>& entries);
// Work on the cache (lookups and writes) on a thread of its own, one job at a
// time, so that the readers go on with other files meanwhile: done in turn,
// the cache left the other cores idle for half of a first scan of small files.
class TCacheWork {
 public:
  TCacheWork() = default;
  ~TCacheWork() { Wait(); }
  TCacheWork(const TCacheWork&) = delete;
  TCacheWork& operator=(const TCacheWork&) = delete;
  // Waits for the job before, then starts this one (or does it in turn when
  // no thread can be had).
  void Run(std::function<void()> job);
  // Returns once the job is done.
  void Wait();

 private:
  std::thread thread_;
};

// Keeps in the cache the whole-file digests `digests` (one for each of the
// `files`; those without a state are left out).
void SaveToCache(const std::vector<TLocalFile*>& files, const std::vector<TDigest>& digests);

}  // namespace nrv
