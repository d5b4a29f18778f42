#pragma once
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_forms.h"

#include "engine/folder.h"

namespace nrv {

struct TFolderLook;

// Only a folder makes the items of its files (TLocalFolder::MakeItem): an item
// refers to its folder without owning it, which is sound only while the item
// lives in the folder's own storage.
class TItemPlace {
  friend class TLocalFolder;
  TItemPlace() = default;
};

// A folder of the local file system. While the scan walks it, the folder keeps
// an open descriptor so that its subfolders and files are reached relative to it
// (openat/fstatat): no path string ever has to fit the kernel's path limit.
//
// A tree may be thousands of levels deep. The walk therefore holds descriptors
// for the last few levels above the folder it is in, not for every level: going
// down closes the descriptor of the folder kOpenLevels above, and coming back up
// opens the parent again through ".." of the child (the same folder, checked by
// its device and inode; by the way down from the nearest open folder when the
// child was moved meanwhile). Nor does a folder of the walk hold its whole path:
// it knows its parent and its own name, and only every kNamedEvery-th level, and
// each folder that holds items, keeps the path as a string, so that a deep
// chain costs memory in proportion to its depth rather than to its depth squared.
class TLocalFolder : public IFolder, public std::enable_shared_from_this<TLocalFolder> {
 public:
  explicit TLocalFolder(const std::string& path);
  // A subfolder met during the walk: reached through its parent's descriptor.
  TLocalFolder(const std::shared_ptr<TLocalFolder>& parent, const std::string& entry_name);
  ~TLocalFolder() override;

  static constexpr unsigned kOpenLevels = 24;
  static constexpr unsigned kNamedEvery = 64;

  std::string GetDisplayName() const override { return platform::ToDisplayPath(GetName()); }
  std::string GetName() const override;
  bool Exists() const override;
  bool IsEmpty() const override;
  IFolderPtr GetParent() const override;
  bool Delete() override;
  void SetName(const std::string& path) override;

  // --- walk support (used by the local scanner on the scan thread) ---
  struct TEntry {
    std::string name;
    unsigned char type;  // DT_* from the directory listing
  };
  // Opens the folder for the walk (again, after its descriptor was closed on the
  // way down: then it must still be the folder first opened). Throws
  // std::system_error when it cannot be read. Returns false (logging why) for a
  // symbolic link, which is never followed.
  bool OpenForWalk();
  // Reads the entries once; later calls return the same list.
  const std::vector<TEntry>& Entries();
  // Adds the entries of the folder open at `fd` (without "." and ".."),
  // listed through "." of it: a folder that may be read but not searched
  // cannot be listed. Returns 0, or the errno of the failure.
  static int ListEntries(int fd, std::vector<TEntry>& entries);
  // The subfolders have been handed to the walk: only the other entries are
  // still needed, when the folder's own files are listed.
  void ForgetFolderEntries();
  int Fd() const { return fd_; }
  // Opened in this walk, whose end has not come yet (its descriptor may have
  // been closed further down).
  bool WasOpened() const { return opened_; }
  dev_t Device() const { return dev_; }
  ino_t Inode() const { return ino_; }
  // Ends the walk of this folder: closes the descriptor and forgets the entries.
  // The walk goes on in the parent, whose descriptor is opened again here when
  // it was closed on the way down.
  void EndWalk();
  // The folder's items need its path: it is kept as a string from now on.
  void KeepWholeName();
  // The name in the parent the walk reached it from (empty for a folder
  // known by its path).
  const std::string& EntryName() const { return entry_name_; }
  // What a helper read of the folder ahead of the walk (walk_ahead.h), found
  // to be of this very folder once opened: its entries stand for the listing,
  // and its files' status for the walk's own status calls, until the walk of
  // the folder ends.
  void UseLook(std::unique_ptr<TFolderLook> look);
  const TFolderLook* Look() const { return used_look_.get(); }

  // Handed between the walk and the helper that reads ahead of it
  // (walk_ahead.h): the state says who has the folder, `look` holds the
  // helper's reading until the walk takes it.
  enum : uint8_t { kLookNone, kLookBusy, kLookReady, kLookTaken };
  std::atomic<uint8_t> look_state{kLookNone};
  std::unique_ptr<TFolderLook> look;

  // Keeps a copy of the name of one of this folder's files for as long as the
  // folder lives: the names of a folder's items lie together in a few blocks
  // instead of one allocation (or one string object) per item.
  std::string_view KeepName(std::string_view name);
  // Room for `bytes` of names in one block, when the walk knows them in advance.
  void ReserveNames(size_t bytes);
  // Keeps other bytes of an item the same way, in blocks of their own that
  // grow from a small start (a whole file's digest, which only some of the
  // folder's files reach): safe from any thread.
  const uint8_t* KeepBytes(const uint8_t* data, size_t size);

  // Makes the item of one of this folder's files in blocks the folder owns. The
  // item's pointer shares the folder's own count (an aliasing shared pointer):
  // a scan of millions of files makes no allocation and no control block per
  // file, and the items die together with their folder, when neither an item
  // nor a subfolder holds it any longer. TItem takes (TItemPlace, TLocalFolder&,
  // args...).
  template <class TItem, class... TArgs>
  std::shared_ptr<TItem> MakeItem(TArgs&&... args) {
    auto self = shared_from_this();
    TItem* item;
    {
      TItemsLock lock;
      void* at = ItemRoom(sizeof(TItem), alignof(TItem), &DestroyItem<TItem>);
      item = new (at) TItem(TItemPlace{}, *this, std::forward<TArgs>(args)...);
      ItemMade();
    }
    return std::shared_ptr<TItem>(std::move(self), item);
  }
  // Room for `count` items in one block, when the walk knows them in advance.
  void ReserveItems(size_t count) {
    items_expected_ = static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX));
  }
  // The device of the folder's items, which its first item sets; whether
  // `device` is that one (a file on another device keeps its own).
  bool ShareItemDevice(dev_t device) {
    if (!has_item_device_) {
      item_device_ = device;
      has_item_device_ = true;
    }
    return device == item_device_;
  }
  dev_t ItemDevice() const { return item_device_; }

 private:
  // Opens the descriptor again by way of the nearest folder above that has one.
  void Reopen();
  // Closes the descriptor of the folder kOpenLevels above this one.
  void CloseFarAncestor();
  // Opens the descriptor again as ".." of a child's; false when that is not the
  // folder first opened.
  bool ReopenAsParentOf(int child_fd);
  void CloseFd();

  // Items are made by one thread at a time; the lock only keeps a saved scan
  // read beside a shown result safe. It is taken before the names' lock.
  struct TItemsLock {
    TItemsLock();
    ~TItemsLock();
  };
  template <class TItem>
  static void DestroyItem(void* item) {
    static_cast<TItem*>(item)->~TItem();
  }
  void* ItemRoom(size_t size, size_t align, void (*destroy)(void*));
  void ItemMade() { ++item_blocks_.back().count; }
  void DestroyItems();

  // A walk of millions of files keeps tens of thousands of folders: the small
  // fields lie together.
  std::string FName;  // with its trailing separator; empty while known through parent_
  std::shared_ptr<TLocalFolder> parent_;  // while walking, and while FName is empty
  std::string entry_name_;                // the same
  unsigned depth_ = 0;                    // levels below the folder the walk started at
  int fd_ = -1;
  uint32_t items_expected_ = 0;
  bool opened_ = false;  // opened in this walk, not ended: dev_ and ino_ are known
  bool entries_read_ = false;
  bool has_item_device_ = false;

 public:
  // Set when the same folder was met before under another name in this scan.
  bool walked_elsewhere = false;

 private:
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  dev_t item_device_ = 0;
  std::vector<TEntry> entries_;
  std::unique_ptr<TFolderLook> used_look_;
  // Blocks of kept bytes: their size and how much of the last one is used.
  struct TByteBlocks {
    std::vector<std::unique_ptr<char[]>> blocks;
    uint32_t size = 0;
    uint32_t used = 0;
    // Room for `n` bytes; without a reservation, blocks double from `start`.
    char* Room(size_t n, size_t start);
    void Reserve(size_t n);
  };
  TByteBlocks names_;
  TByteBlocks other_bytes_;
  // Each block holds items of one kind, made in order: `count` of them are
  // alive, destroyed with the folder.
  struct TItemBlock {
    std::unique_ptr<std::byte[]> bytes;
    void (*destroy)(void*);
    uint32_t item_size;
    uint32_t count;
    uint32_t capacity;
  };
  std::vector<TItemBlock> item_blocks_;
};

using TLocalFolderPtr = std::shared_ptr<TLocalFolder>;

}  // namespace nrv
