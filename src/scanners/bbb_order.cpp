// The comparison order of mode 1 from the content classes the preparation gave.
// Within a run of one size the byte comparison orders files by class, a file
// left without one (unreadable, or the reading was stopped) after every class;
// the order is computed from the classes copied into a small array, as mode 0
// does from its digests, instead of a merge sort over the items.
#include <algorithm>

#include "engine/scan_engine.h"
#include "scanners/scanner_bbb.h"

namespace nrv {

std::vector<uint32_t> TScannerBBB::PreparedOrder(const std::vector<IFileInfo*>& files) {
  const TScanConfig& cfg = engine_.ScanSettings();
  if (cfg.IncludeFileName || cfg.IncludeExtension) return {};
  for (size_t i = 0; i < files.size(); ++i) {
    if (!ItemCast<const TFileBBB>(files[i])) return {};
    if (i > 0 && files[i]->GetSize() > files[i - 1]->GetSize()) return {};  // not sorted by size
  }
  auto item = [&](size_t i) { return static_cast<const TFileBBB*>(files[i]); };
  struct TKey {
    uint64_t content_class;
    uint32_t index;
  };
  std::vector<uint32_t> order;
  order.reserve(files.size());
  std::vector<TKey> run;
  for (size_t begin = 0; begin < files.size();) {
    size_t end = begin + 1;
    while (end < files.size() && item(end)->GetSize() == item(begin)->GetSize()) ++end;
    run.clear();
    for (size_t i = begin; i < end; ++i) {
      const uint64_t c = item(i)->ContentClass();
      run.push_back({c != 0 ? c : UINT64_MAX, static_cast<uint32_t>(i)});
    }
    // Two files without a class are compared by reading them (or by their
    // checksums): only the comparison itself can order them.
    if (end - begin > 1 && std::count_if(run.begin(), run.end(), [](const TKey& k) {
                             return k.content_class == UINT64_MAX;
                           }) > 1) {
      return {};
    }
    std::sort(run.begin(), run.end(), [](const TKey& a, const TKey& b) {
      return a.content_class != b.content_class ? a.content_class < b.content_class
                                                : a.index < b.index;
    });
    for (const TKey& k : run) order.push_back(k.index);
    begin = end;
  }
  return order;
}

}  // namespace nrv
