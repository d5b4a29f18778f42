#pragma once
#include <vector>

#include "engine/comparison_preparer.h"

namespace nrv {

class TScanEngine;

// Computes, in parallel, the first-block digests of the items (all
// `TFileSHA256` or derived, sorted largest first) that share their size, and
// names when the options ask for it, then the whole-file digests of those whose
// first-block digest is shared, taking the cache in batches. An item whose file
// cannot be read is marked unreadable.
void PrepareDigests(const TScanEngine& engine, const std::vector<IFileInfoPtr>& files,
                    IPrepareProgress& progress);

}  // namespace nrv
