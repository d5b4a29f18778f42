#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/file_info.h"

namespace nrv {

// The files a scan found, from the walk until the groups are built: on a large
// tree millions of entries, so each is a plain pointer (8 bytes) rather than a
// shared pointer (16 bytes, and an atomic count touched by every copy). The
// items stay alive through their owners, kept once per run of items that share
// one (a local folder owns the items of all its files); a shared pointer is
// made only for the few items that reach the results.
class TScanList {
 public:
  // Adds `item` and numbers it (its index is its place in the order of adding).
  void Add(const IFileInfoPtr& item);
  std::vector<IFileInfo*>& Items() { return items_; }
  const std::vector<IFileInfo*>& Items() const { return items_; }
  size_t Size() const { return items_.size(); }
  // A shared pointer to `item`, one of those added, that shares its owner's count.
  IFileInfoPtr Share(IFileInfo* item) const;
  // Forgets the items and lets their owners go.
  void Clear();

 private:
  struct TOwner {
    int32_t first;  // the index of the first item it owns
    std::shared_ptr<const void> owner;
  };
  std::vector<IFileInfo*> items_;
  std::vector<TOwner> owners_;
};

// Puts the largest files first, the files of one size in the order they had:
// what a stable sort by size would do, in the same room (half the list), with
// a radix sort of each half and a merge, which ask each file its size a few
// times instead of twice per comparison (twenty and more of them per file on
// a large tree).
void SortBySizeLargestFirst(std::vector<IFileInfo*>& files);

}  // namespace nrv
