#include "engine/scan_list.h"

#include <algorithm>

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

}  // namespace nrv
