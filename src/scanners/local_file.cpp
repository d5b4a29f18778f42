/*
 * Implements the compact local file item: the constructor packs the walk's entry into small
 * fields, keeps the name in the folder's storage, and stores a device in a process-wide,
 * mutex-guarded map only when the folder does not share it. The destructor erases that map entry,
 * and Device() reads it back through OwnDevice(). Exists and IsAsScanned stat the path without
 * following links, and IsAsScanned compares the result with the scan's type and identity.
 */
#include "scanners/local_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/drives.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"

namespace nrv {

namespace {

// The devices of the few items whose device is not their folder's items'.
std::mutex& OwnDevicesMutex() {
  static std::mutex mutex;
  return mutex;
}
// The map is keyed by the item's address, so an entry must be erased before its item goes, as the
// destructor does when kOwnDevice is set.
std::unordered_map<const TLocalFile*, dev_t>& OwnDevices() {
  static std::unordered_map<const TLocalFile*, dev_t> devices;
  return devices;
}

}  // namespace

// The link count saturates at kLinkCount (300 links store 0x7F), which leaves the top bit free for
// kOwnDevice.
TLocalFile::TLocalFile(TItemPlace, TLocalFolder& folder, const TLocalEntryInfo& entry)
    : links_(static_cast<uint8_t>(std::min<nlink_t>(entry.links, kLinkCount))),
      mode_(static_cast<uint16_t>(entry.mode)),
      folder_(&folder),
      FSize(entry.size),
      FModified(entry.modified),
      changed_(entry.changed),
      inode_(entry.inode) {
  if (!folder.ShareItemDevice(entry.device)) {
    std::lock_guard lock(OwnDevicesMutex());
    OwnDevices()[this] = entry.device;
    links_ |= kOwnDevice;
  }
  // No file system here gives a longer name; should one ever come, it must not
  // be cut short silently.
  if (entry.name.size() > UINT16_MAX) throw std::length_error("file name too long");
  // Name() builds a view from name_length_, so no terminator is needed.
  const std::string_view kept = folder_->KeepName(entry.name);
  name_ = kept.data();
  name_length_ = static_cast<uint16_t>(kept.size());
}

TLocalFile::~TLocalFile() {
  if (links_ & kOwnDevice) {
    std::lock_guard lock(OwnDevicesMutex());
    OwnDevices().erase(this);
  }
}

dev_t TLocalFile::OwnDevice() const {
  std::lock_guard lock(OwnDevicesMutex());
  // at() throws if no entry exists; only items with kOwnDevice set reach this.
  return OwnDevices().at(this);
}

std::string TLocalFile::GetBaseName() const {
  const std::string name(Name());
  std::string ext = platform::ExtractFileExt(name);
  std::string base = name.substr(0, name.size() - ext.size());
  // When the extension takes up the whole name, the whole name serves as the base.
  return base.empty() ? name : base;
}

std::string TLocalFile::GetDisplayPath() const {
  return platform::ToDisplayPath(GetPath());
}

std::string TLocalFile::GetDrive() const {
  std::string drive = platform::GetDisplayDrive(GetPath());
  // Falls back to the folder path when no display drive is found.
  return drive.empty() ? GetPath() : drive;
}

std::string TLocalFile::GetFileType() const {
  const std::string name(Name());
  std::string ext = platform::ExtractFileExt(name);
  return ext.empty() ? name : ext;
}

TFileIdentity TFileIdentity::Of(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size),
          TDateTime::FromTimespec(st.st_mtim), TDateTime::FromTimespec(st.st_ctim)};
}

bool TLocalFile::Exists() const {
  struct stat st {};
  return platform::StatPath(GetFullName(), st, false) && !S_ISDIR(st.st_mode) &&
         !S_ISLNK(st.st_mode);
}

bool TLocalFile::IsAsScanned() const {
  struct stat st {};
  return platform::StatPath(GetFullName(), st, false) && IsUnchangedSinceScan(st);
}

bool TLocalFile::IsUnchangedSinceScan(const struct stat& st) const {
  // Only the S_IFMT type bits are compared; a permission change shows up through the identity's
  // change time.
  return (st.st_mode & S_IFMT) == (mode_ & S_IFMT) && TFileIdentity::Of(st) == Identity();
}

}  // namespace nrv
