// The comparison order of mode 0 from the prepared digests. The list arrives
// sorted by size, largest first; within a run of one size the order is that of
// the first-block digest, then of the whole file's. Sorting small records
// that hold the digests themselves keeps the sort in the processor's cache,
// where comparing items one pair at a time would fetch two items from memory
// for each of the millions of comparisons.
#include <algorithm>

#include "engine/scan_engine.h"
#include "scanners/file_sha256.h"
#include "scanners/scanner_sha256.h"

namespace nrv {

namespace {

struct TOrderKey {
  const TFileSHA256* file;
  uint32_t index;
  TShortDigest short_digest;
  TDigest full_digest;
};

int CompareShort(const TOrderKey& a, const TOrderKey& b) {
  return TFileSHA256::Compare(a.short_digest, *a.file, b.short_digest, *b.file);
}

}  // namespace

std::vector<uint32_t> TScannerSHA256::PreparedOrder(const std::vector<IFileInfo*>& files) {
  const TScanConfig& cfg = engine_.ScanSettings();
  if (cfg.IncludeFileName || cfg.IncludeExtension) return {};
  for (size_t i = 0; i < files.size(); ++i) {
    const auto* f = ItemCast<const TFileSHA256>(files[i]);
    if (!f || !f->HasShortHash()) return {};
    if (i > 0 && f->GetSize() > files[i - 1]->GetSize()) return {};  // not sorted by size
  }
  auto item = [&](size_t i) { return static_cast<const TFileSHA256*>(files[i]); };
  std::vector<uint32_t> order;
  order.reserve(files.size());
  std::vector<TOrderKey> run;
  for (size_t begin = 0; begin < files.size();) {
    size_t end = begin + 1;
    while (end < files.size() && item(end)->GetSize() == item(begin)->GetSize()) ++end;
    run.clear();
    for (size_t i = begin; i < end; ++i) {
      const TFileSHA256* f = item(i);
      run.push_back({f, static_cast<uint32_t>(i), f->ShortDigest(), f->FullDigest()});
    }
    std::sort(run.begin(), run.end(), [](const TOrderKey& a, const TOrderKey& b) {
      int c = CompareShort(a, b);
      if (c == 0) {
        c = TFileSHA256::Compare(a.full_digest, *a.file, b.full_digest, *b.file);
      }
      return c != 0 ? c < 0 : a.index < b.index;
    });
    // Files whose first blocks agree are told apart by whole-file digests,
    // which the preparation computed for every such pair; where one is
    // missing, the comparison must read it.
    for (size_t k = 0; k < run.size(); ++k) {
      if (k > 0 && CompareShort(run[k - 1], run[k]) == 0 &&
          (run[k - 1].full_digest.state == TDigestState::kNone ||
           run[k].full_digest.state == TDigestState::kNone)) {
        return {};
      }
      order.push_back(run[k].index);
    }
    begin = end;
  }
  return order;
}

}  // namespace nrv
