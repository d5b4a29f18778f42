// The scan's list of found files holds plain pointers and keeps the items
// alive through their owners: a shared pointer made from the list must hold
// the very folder the item lives in, whichever order the folders came in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan_list.h"
#include "scanners/file_sha256.h"
#include "scanners/local_folder.h"

namespace nrv::testing {
namespace {

bool SameOwner(const IFileInfoPtr& item, const std::weak_ptr<TLocalFolder>& folder) {
  return !item.owner_before(folder) && !folder.owner_before(item);
}

TEST(ScanList, KeepsTheOwnersAndSharesEachItemWithItsOwnFolder) {
  TScanList list;
  std::vector<std::weak_ptr<TLocalFolder>> folders;
  std::vector<std::pair<std::string, size_t>> added;  // full name, folder
  {
    std::vector<std::shared_ptr<TLocalFolder>> held;
    for (const char* path : {"/a/", "/b/", "/c/"})
      held.push_back(std::make_shared<TLocalFolder>(path));
    // Runs of one folder, and a folder met again after others.
    const size_t order[] = {0, 0, 1, 2, 2, 0, 1};
    for (size_t k = 0; k < std::size(order); ++k) {
      TLocalEntryInfo entry;
      entry.name = "f" + std::to_string(k);
      entry.size = 10;
      entry.mode = S_IFREG | 0644;
      list.Add(held[order[k]]->MakeItem<TFileSHA256>(entry));
      added.push_back({held[order[k]]->GetName() + entry.name, order[k]});
    }
    for (const auto& f : held) folders.push_back(f);
  }
  for (const auto& f : folders) ASSERT_FALSE(f.expired()) << "the list keeps every folder";

  ASSERT_EQ(list.Size(), added.size());
  std::vector<IFileInfoPtr> shared;
  for (size_t k = 0; k < added.size(); ++k) {
    IFileInfo* item = list.Items()[k];
    EXPECT_EQ(item->GetIndex(), static_cast<int32_t>(k));
    EXPECT_EQ(item->GetFullName(), added[k].first);
    IFileInfoPtr p = list.Share(item);
    ASSERT_EQ(p.get(), item);
    EXPECT_TRUE(SameOwner(p, folders[added[k].second])) << added[k].first;
    if (added[k].second == 1) shared.push_back(p);
  }

  // Only the folder whose items are still shared outlives the list.
  list.Clear();
  EXPECT_TRUE(folders[0].expired());
  EXPECT_FALSE(folders[1].expired());
  EXPECT_TRUE(folders[2].expired());
  EXPECT_EQ(shared.back()->GetFullName(), "/b/f6");
  shared.clear();
  EXPECT_TRUE(folders[1].expired());
}

}  // namespace
}  // namespace nrv::testing

namespace nrv::testing {
namespace {

// Sizes that need one, two and all the radix passes, many of them equal, in
// an order that is not sorted: the result is the stable sort's, item for item.
TEST(ScanList, SortsBySizeLargestFirstKeepingTheOrderWithinASize) {
  auto folder = std::make_shared<TLocalFolder>("/s/");
  const int64_t sizes[] = {0, 1, 2047, 2048, 4096, 5'000'000, int64_t{1} << 40, INT64_MAX};
  std::vector<IFileInfoPtr> held;
  std::vector<IFileInfo*> files;
  uint32_t seed = 7;
  for (int k = 0; k < 3000; ++k) {
    seed = seed * 1103515245u + 12345u;
    TLocalEntryInfo entry;
    entry.name = "f" + std::to_string(k);
    entry.size = sizes[(seed >> 16) % std::size(sizes)];
    entry.mode = S_IFREG | 0644;
    held.push_back(folder->MakeItem<TFileSHA256>(entry));
    files.push_back(held.back().get());
  }
  for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, files.size()}) {
    SCOPED_TRACE(count);
    std::vector<IFileInfo*> part(files.begin(), files.begin() + static_cast<ptrdiff_t>(count));
    std::vector<IFileInfo*> expected = part;
    std::stable_sort(expected.begin(), expected.end(), [](const IFileInfo* a, const IFileInfo* b) {
      return a->GetSize() > b->GetSize();
    });
    SortBySizeLargestFirst(part);
    EXPECT_EQ(part, expected);
  }
  // All of one size: nothing moves.
  std::vector<IFileInfo*> one_size;
  for (IFileInfo* f : files)
    if (f->GetSize() == 5'000'000) one_size.push_back(f);
  const std::vector<IFileInfo*> before = one_size;
  SortBySizeLargestFirst(one_size);
  EXPECT_EQ(one_size, before);
}

}  // namespace
}  // namespace nrv::testing
