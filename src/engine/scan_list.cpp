#include "engine/scan_list.h"

#include <algorithm>
#include <utility>

namespace nrv {

void TScanList::Add(const IFileInfoPtr& item) {
  const auto index = static_cast<int32_t>(items_.size());
  item->SetIndex(index);
  // Grown by a quarter rather than doubled: while the list moves, old and new
  // copies are both held, and the room kept for more stays until the end of
  // the scan; at millions of files both count. (Moving pointers is cheap.)
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() + items_.size() / 4 + 1024);
  items_.push_back(item.get());
  // The same owner as the last item's: the same control block.
  const bool same_owner = !owners_.empty() && !owners_.back().owner.owner_before(item) &&
                          !item.owner_before(owners_.back().owner);
  if (!same_owner) owners_.push_back({index, item});
}

IFileInfoPtr TScanList::Share(IFileInfo* item) const {
  const int32_t index = item->GetIndex();
  auto it = std::upper_bound(owners_.begin(), owners_.end(), index,
                             [](int32_t i, const TOwner& o) { return i < o.first; });
  if (it == owners_.begin()) return nullptr;  // not one of this list's items
  return IFileInfoPtr(std::prev(it)->owner, item);
}

void TScanList::Clear() {
  std::vector<IFileInfo*>().swap(items_);
  std::vector<TOwner>().swap(owners_);
}

void SortBySizeLargestFirst(std::vector<IFileInfo*>& files) {
  const size_t n = files.size();
  if (n < 2) return;
  uint64_t bits = 0;
  for (const IFileInfo* f : files) {
    const int64_t size = f->GetSize();
    if (size < 0) {
      // Not a size a radix can order; no item gives one, but the sort stays right.
      std::stable_sort(files.begin(), files.end(), [](const IFileInfo* a, const IFileInfo* b) {
        return a->GetSize() > b->GetSize();
      });
      return;
    }
    bits |= static_cast<uint64_t>(size);
  }
  constexpr unsigned kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::vector<IFileInfo*> other(n);
  std::vector<size_t> place(kBuckets);
  std::vector<IFileInfo*>* from = &files;
  std::vector<IFileInfo*>* to = &other;
  // From the lowest digit up, each pass stable: larger digits first.
  for (unsigned shift = 0; shift < 64 && (bits >> shift) != 0; shift += kDigitBits) {
    const auto digit = [shift](const IFileInfo* f) {
      return kBuckets - 1 - ((static_cast<uint64_t>(f->GetSize()) >> shift) & (kBuckets - 1));
    };
    std::fill(place.begin(), place.end(), 0);
    for (const IFileInfo* f : *from) ++place[digit(f)];
    // One digit for all: this pass would leave the order as it is.
    if (*std::max_element(place.begin(), place.end()) == n) continue;
    size_t at = 0;
    for (size_t& p : place) at += std::exchange(p, at);
    for (IFileInfo* f : *from) (*to)[place[digit(f)]++] = f;
    std::swap(from, to);
  }
  if (from != &files) files.swap(other);
}

}  // namespace nrv
