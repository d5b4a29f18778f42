#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine/base_file_info.h"
#include "scanners/local_folder.h"

namespace nrv {

// What the walk learned about one directory entry.
struct TLocalEntryInfo {
  std::string name;
  int64_t size = 0;
  TDateTime modified;
  TDateTime changed;  // the inode's change time
  mode_t mode = 0;
  nlink_t links = 1;
  dev_t device = 0;
  ino_t inode = 0;
};

// Which file a path named, and in which state: any write, truncation, rename
// over it, change of times or attributes gives another identity (the change
// time moves even when the modification time is put back).
struct TFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  TDateTime modified;
  TDateTime changed;

  static TFileIdentity Of(const struct stat& st);
  bool operator==(const TFileIdentity&) const = default;
};

// A file of the local file system. Items of one folder live in that folder's
// storage (TLocalFolder::MakeItem), so an item stores only its own name and a
// plain reference to its folder.
class TLocalFile : public TBaseFileInfo {
 public:
  TLocalFile(TItemPlace, TLocalFolder& folder, const TLocalEntryInfo& entry);
  ~TLocalFile() override;

  std::string GetName() const override { return std::string(Name()); }
  std::string GetBaseName() const override;
  std::string GetDisplayPath() const override;
  std::string GetDrive() const override;
  std::string GetFileType() const override;
  std::string GetFullName() const override { return GetPath().append(Name()); }
  std::string GetDisplayName() const override { return GetDisplayPath().append(Name()); }
  int64_t GetSize() const override { return FSize; }
  TDateTime GetModified() const override { return FModified; }
  // A file (not a folder, not a symbolic link) stands at the path. A link left
  // by "replace with link" holds no data of its own and never counts.
  bool Exists() const override;
  bool IsAsScanned() const override;
  // Only a regular file's content may be read: a FIFO would block the scan and a
  // device could be endless.
  bool CheckContent() override { return S_ISREG(mode_); }
  bool IsReady() const override { return true; }
  bool IsValid() override { return true; }
  bool ContentUnreadable() const override { return unreadable_; }
  void SetUnreadable() { unreadable_ = true; }

  // The folder in storage form, with its trailing separator.
  std::string GetPath() const { return folder_->GetName(); }
  TLocalFolder& Folder() const { return *folder_; }
  mode_t Mode() const { return mode_; }
  // The name within its folder (kept by the folder).
  std::string_view Name() const { return {name_, name_length_}; }
  nlink_t Links() const { return links_ & kLinkCount; }
  // The device is the one all items of the folder share, except where a file
  // lies on another file system than its neighbours (a file mounted over
  // another, an overlay): then it is kept beside the item.
  dev_t Device() const { return (links_ & kOwnDevice) ? OwnDevice() : folder_->ItemDevice(); }
  ino_t Inode() const { return inode_; }
  // The identity the scan recorded.
  TFileIdentity Identity() const { return {Device(), inode_, FSize, FModified, changed_}; }
  // Whether `st`, an lstat of the path, shows the file of the scan: same type,
  // same identity.
  bool IsUnchangedSinceScan(const struct stat& st) const;
  // Another name of this file's inode was removed by an action: the inode's
  // change time moved, and this name is still the file the scan found.
  void FollowChangeTime(TDateTime changed) { changed_ = changed; }
  // The SHA-256 digest (hexadecimal) of the content that the scan compared,
  // when the scan mode computed one; empty otherwise.
  virtual std::string ScanContentDigest() const { return {}; }

 protected:
  // A byte of the item's layout that the base leaves free, for a subclass's
  // own small state (a scan of millions of items pays for every byte).
  uint8_t& Spare() { return spare_; }
  uint8_t Spare() const { return spare_; }

 private:
  // The small fields first: they fill the room the base class leaves at its
  // end, which a scan of millions of items pays for in every one of them.
  static constexpr uint8_t kLinkCount = 0x7F;  // saturates: only "one" or "more" matters
  static constexpr uint8_t kOwnDevice = 0x80;
  dev_t OwnDevice() const;

  bool unreadable_ = false;
  uint8_t links_;  // the link count and kOwnDevice, both set once
  uint8_t spare_ = 0;
  uint16_t mode_;         // the file type and permission bits fit in 16 bits
  uint16_t name_length_;  // a name has at most 255 bytes on Linux
  TLocalFolder* folder_;
  const char* name_;
  int64_t FSize;
  TDateTime FModified;
  TDateTime changed_;
  ino_t inode_;
};

using TLocalFilePtr = std::shared_ptr<TLocalFile>;

}  // namespace nrv
