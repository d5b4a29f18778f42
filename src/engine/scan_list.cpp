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

namespace {

// Radix-sorts files[0, n) by size, largest first and stable, with room for n
// more pointers at `room`; `bits` holds every bit any of the sizes has.
void RadixBySize(IFileInfo** files, size_t n, IFileInfo** room, uint64_t bits) {
  constexpr unsigned kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::vector<size_t> place(kBuckets);
  IFileInfo** from = files;
  IFileInfo** to = room;
  // From the lowest digit up, each pass stable: larger digits first.
  for (unsigned shift = 0; shift < 64 && (bits >> shift) != 0; shift += kDigitBits) {
    const auto digit = [shift](const IFileInfo* f) {
      return kBuckets - 1 - ((static_cast<uint64_t>(f->GetSize()) >> shift) & (kBuckets - 1));
    };
    std::fill(place.begin(), place.end(), 0);
    for (size_t i = 0; i < n; ++i) ++place[digit(from[i])];
    // One digit for all: this pass would leave the order as it is.
    if (*std::max_element(place.begin(), place.end()) == n) continue;
    size_t at = 0;
    for (size_t& p : place) at += std::exchange(p, at);
    for (size_t i = 0; i < n; ++i) to[place[digit(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != files) std::copy(from, from + n, files);
}

}  // namespace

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
  // Each half sorted on its own, then merged: room for half the list, as a
  // merge sort takes, where one radix sort of the whole would take room for
  // all of it (at millions of files the peak of the scan may fall here).
  const size_t half = (n + 1) / 2;
  std::vector<IFileInfo*> room(half);
  IFileInfo** all = files.data();
  RadixBySize(all, half, room.data(), bits);
  RadixBySize(all + half, n - half, room.data(), bits);
  std::copy(all, all + half, room.data());
  // Written from the front: the place written never passes the next file of
  // the second half still to be read. Equal sizes take the first half's file first.
  size_t i = 0, j = half, k = 0;
  while (i < half && j < n) {
    all[k++] = all[j]->GetSize() > room[i]->GetSize() ? all[j++] : room[i++];
  }
  while (i < half) all[k++] = room[i++];
}

}  // namespace nrv
