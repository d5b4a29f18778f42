// Items live in their folder's storage: they keep the folder alive without a
// pointer of their own to it, and every one of them is destroyed exactly once,
// when the last item and the last other holder of the folder are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "scanners/file_sha256.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"

namespace nrv::testing {
namespace {

// A file item that counts its destruction.
class TCountedFile : public TLocalFile {
 public:
  TCountedFile(TItemPlace place, TLocalFolder& folder, const TLocalEntryInfo& entry, int* destroyed)
      : TLocalFile(place, folder, entry), destroyed_(destroyed) {}
  ~TCountedFile() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TLocalEntryInfo Entry(const std::string& name, int64_t size) {
  TLocalEntryInfo entry;
  entry.name = name;
  entry.size = size;
  entry.mode = S_IFREG | 0644;
  entry.inode = static_cast<ino_t>(size);
  return entry;
}

TEST(LocalFolderItems, ItemsOfMixedKindsKeepTheirFolderAndDieOnceWithIt) {
  int destroyed = 0;
  std::vector<IFileInfoPtr> items;
  std::weak_ptr<TLocalFolder> watch;
  {
    auto folder = std::make_shared<TLocalFolder>("/photos/2024/");
    watch = folder;
    // Fewer than the folder will hold, and kinds that alternate: the storage
    // must start new blocks both when one is full and when the kind changes.
    folder->ReserveItems(3);
    for (int i = 0; i < 40; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + (i % 7 == 0 ? " (1).jpg" : ".jpg");
      if (i % 5 == 4) {
        items.push_back(folder->MakeItem<TFileSHA256>(Entry(name, 1000 + i)));
      } else {
        items.push_back(folder->MakeItem<TCountedFile>(Entry(name, 1000 + i), &destroyed));
      }
    }
  }
  ASSERT_FALSE(watch.expired()) << "the items hold their folder";
  for (int i = 0; i < 40; ++i) {
    const std::string name = "IMG_" + std::to_string(i) + (i % 7 == 0 ? " (1).jpg" : ".jpg");
    EXPECT_EQ(items[i]->GetFullName(), "/photos/2024/" + name);
    EXPECT_EQ(items[i]->GetSize(), 1000 + i);
    EXPECT_EQ(dynamic_cast<TFileSHA256*>(items[i].get()) != nullptr, i % 5 == 4);
  }
  // Dropping all but one item destroys nothing yet: the folder's storage is
  // given back as a whole.
  items.erase(items.begin(), items.end() - 1);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(items.back()->GetName(), "IMG_39.jpg");
  items.clear();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(destroyed, 32);
}

TEST(LocalFolderItems, AnItemHoldsItsFolderAfterTheWalkLetItGo) {
  // A subfolder made during a walk knows its path through its parent; its items
  // must keep that whole chain, as the results outlive the walk.
  IFileInfoPtr item;
  {
    auto top = std::make_shared<TLocalFolder>("/archive/");
    auto sub = std::make_shared<TLocalFolder>(top, "odd \xff name");
    item = sub->MakeItem<TLocalFile>(Entry("a\nb.txt", 7));
  }
  EXPECT_EQ(item->GetFullName(), "/archive/odd \xff name/a\nb.txt");
}

// The folder keeps the device its items share; a file on another device (a
// file mounted over another, an overlay) keeps its own, and each item's
// identity and link count are still its own.
TEST(LocalFolderItems, EachItemKeepsItsOwnDeviceAndIdentity) {
  std::vector<std::shared_ptr<TLocalFile>> items;
  const std::vector<dev_t> devices = {7, 7, 9, 7, 0, 9};
  {
    auto folder = std::make_shared<TLocalFolder>("/mnt/");
    for (size_t i = 0; i < devices.size(); ++i) {
      TLocalEntryInfo entry = Entry("f" + std::to_string(i), 10 + static_cast<int64_t>(i));
      entry.device = devices[i];
      entry.links = i == 1 ? 400 : 1;
      items.push_back(folder->MakeItem<TLocalFile>(entry));
    }
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(items[i]->Device(), devices[i]) << i;
    EXPECT_EQ(items[i]->Identity().device, devices[i]) << i;
    EXPECT_EQ(items[i]->Identity().inode, static_cast<ino_t>(10 + i)) << i;
    EXPECT_EQ(items[i]->Links() > 1, i == 1) << i;
  }
  items.erase(items.begin() + 2);  // one of the files kept beside goes first
  EXPECT_EQ(items[4]->Device(), 9u);
  EXPECT_EQ(items[3]->Device(), 0u);
}

}  // namespace
}  // namespace nrv::testing
