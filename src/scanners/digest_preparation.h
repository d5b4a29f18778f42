#pragma once
#include <functional>
#include <vector>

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
void TakeSmallFilesFromCache(const std::vector<TLocalFile*>& files,
                             const std::function<bool()>& stop_requested,
                             const std::function<void(TFileSHA256*)>& taken);
// Keeps in the cache the whole-file digests `digests` (one for each of the
// `files`; those without a state are left out).
void SaveToCache(const std::vector<TLocalFile*>& files, const std::vector<TDigest>& digests);

}  // namespace nrv
