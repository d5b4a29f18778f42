#include "scanners/local_folder.h"

#include <algorithm>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "scanners/walk_ahead.h"
#include "services/app_log.h"

namespace nrv {

namespace {

constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

}  // namespace

TLocalFolder::TLocalFolder(const std::string& path) {
  SetName(path);
}

TLocalFolder::TLocalFolder(const std::shared_ptr<TLocalFolder>& parent,
                           const std::string& entry_name)
    : parent_(parent), entry_name_(entry_name), depth_(parent->depth_ + 1) {
  // A path built from the nearest folder above that keeps one: the walk asks
  // for paths often, and the chain it follows stays short.
  if (depth_ % kNamedEvery == 0) FName = parent->GetName() + entry_name + "/";
}

TLocalFolder::~TLocalFolder() {
  DestroyItems();
  if (fd_ >= 0) close(fd_);
  // A chain of folders each held only by the one below would otherwise be
  // released one destructor inside the other: a stack frame per level.
  std::shared_ptr<TLocalFolder> up = std::move(parent_);
  while (up && up.use_count() == 1) {
    std::shared_ptr<TLocalFolder> next = std::move(up->parent_);
    up = std::move(next);
  }
}

void TLocalFolder::SetName(const std::string& path) {
  // One form serves both the system calls and the display on Linux.
  FName = platform::IncludeTrailingSeparator(path);
  parent_.reset();
  entry_name_ = std::string();
}

std::string TLocalFolder::GetName() const {
  if (!FName.empty() || !parent_) return FName;
  std::vector<const TLocalFolder*> chain;
  const TLocalFolder* top = this;
  size_t size = 0;
  while (top->FName.empty() && top->parent_) {
    chain.push_back(top);
    size += top->entry_name_.size() + 1;
    top = top->parent_.get();
  }
  std::string path;
  path.reserve(top->FName.size() + size);
  path = top->FName;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += (*it)->entry_name_;
    path += '/';
  }
  return path;
}

void TLocalFolder::KeepWholeName() {
  if (FName.empty()) FName = GetName();
}

bool TLocalFolder::Exists() const {
  struct stat st {};
  if (parent_ && parent_->fd_ >= 0) {
    if (fstatat(parent_->fd_, entry_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      return S_ISDIR(st.st_mode);
    }
    // A folder whose parent can be listed but not searched is there all the
    // same: opening it tells the walk why it cannot be read.
    return errno != ENOENT && errno != ENOTDIR;
  }
  return platform::StatPath(GetName(), st, true) && S_ISDIR(st.st_mode);
}

bool TLocalFolder::IsEmpty() const {
  const int fd = platform::OpenPath(platform::ExcludeTrailingSeparator(GetName()),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return false;
  }
  bool empty = true;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

IFolderPtr TLocalFolder::GetParent() const {
  const std::string name = GetName();
  std::string without = platform::ExcludeTrailingSeparator(name);
  std::string parent = platform::IncludeTrailingSeparator(platform::ExtractFilePath(without));
  if (parent.empty() || parent == name) return nullptr;
  return std::make_shared<TLocalFolder>(parent);
}

bool TLocalFolder::Delete() {
  const std::string name = GetName();
  try {
    const std::string folder = platform::ExcludeTrailingSeparator(name);
    if (platform::RemoveFolderPath(folder) != 0 && errno != ENOENT) {
      throw std::system_error(errno, std::generic_category(), "rmdir");
    }
    struct stat st {};
    return !platform::StatPath(folder, st, false);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to delete directory: " + name, e);
    return false;
  }
}

bool TLocalFolder::OpenForWalk() {
  if (fd_ >= 0) return true;
  if (parent_ && parent_->fd_ < 0 && parent_->opened_) parent_->Reopen();
  if (parent_ && parent_->fd_ >= 0) {
    fd_ = openat(parent_->fd_, entry_name_.c_str(), kWalkFlags);
  } else {
    fd_ = platform::OpenPath(platform::ExcludeTrailingSeparator(GetName()), kWalkFlags);
  }
  if (fd_ < 0) {
    int err = errno;
    struct stat st {};
    bool is_link = (err == ELOOP || err == ENOTDIR) &&
                   platform::StatPath(platform::ExcludeTrailingSeparator(GetName()), st, false) &&
                   S_ISLNK(st.st_mode);
    if (is_link) {
      AppLog().WriteLog("Folder skipped (symbolic link): " + GetDisplayName(), 2);
      return false;
    }
    throw std::system_error(err, std::generic_category(), "cannot open folder " + GetDisplayName());
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    const int err = errno;
    CloseFd();
    throw std::system_error(err, std::generic_category(), "cannot open folder " + GetDisplayName());
  }
  if (opened_ && (st.st_dev != dev_ || st.st_ino != ino_)) {
    // Another folder took its name while the walk was further down.
    CloseFd();
    throw std::system_error(ESTALE, std::generic_category(),
                            "folder replaced during the scan " + GetDisplayName());
  }
  opened_ = true;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  CloseFarAncestor();
  return true;
}

void TLocalFolder::Reopen() {
  // The folders from the nearest open one (or the top) down to this one, each
  // opened from its parent and checked to be the folder it was.
  std::vector<TLocalFolder*> chain;
  for (TLocalFolder* f = this; f && f->fd_ < 0 && f->opened_; f = f->parent_.get()) {
    chain.push_back(f);
    if (!f->parent_) break;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->OpenForWalk();
}

void TLocalFolder::CloseFarAncestor() {
  TLocalFolder* f = this;
  for (unsigned i = 0; i < kOpenLevels && f; ++i) f = f->parent_.get();
  if (f) f->CloseFd();
}

bool TLocalFolder::ReopenAsParentOf(int child_fd) {
  const int fd = openat(child_fd, "..", kWalkFlags);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TLocalFolder::CloseFd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int TLocalFolder::ListEntries(int fd, std::vector<TEntry>& entries) {
  // readdir works on its own descriptor so that fd stays usable for openat.
  const int dup_fd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup_fd < 0) return errno;
  DIR* d = fdopendir(dup_fd);
  if (!d) {
    const int err = errno;
    close(dup_fd);
    return err;
  }
  errno = 0;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    entries.push_back(TEntry{n, e->d_type});
    errno = 0;
  }
  const int err = errno;
  closedir(d);
  return err;
}

const std::vector<TLocalFolder::TEntry>& TLocalFolder::Entries() {
  if (entries_read_ || fd_ < 0) return entries_;
  entries_read_ = true;
  if (const int err = ListEntries(fd_, entries_); err != 0)
    throw std::system_error(err, std::generic_category(), "cannot list " + GetDisplayName());
  return entries_;
}

void TLocalFolder::UseLook(std::unique_ptr<TFolderLook> look) {
  entries_ = std::move(look->entries);
  entries_read_ = true;
  used_look_ = std::move(look);
}

void TLocalFolder::ForgetFolderEntries() {
  std::erase_if(entries_, [](const TEntry& e) { return e.type == DT_DIR; });
  entries_.shrink_to_fit();
}

void TLocalFolder::EndWalk() {
  if (fd_ >= 0 && parent_ && parent_->opened_ && parent_->fd_ < 0) {
    // Back up one level; a failure here is caught when the parent is used.
    parent_->ReopenAsParentOf(fd_);
  }
  CloseFd();
  // Met again (a folder named twice), it is a new walk of the same folder.
  opened_ = false;
  entries_.clear();
  entries_.shrink_to_fit();
  entries_read_ = false;
  used_look_.reset();
  // A folder known by its path needs its parent no longer.
  if (!FName.empty()) {
    parent_.reset();
    entry_name_ = std::string();
  }
}

namespace {

// Items are made by one thread at a time, but a saved scan may be read while an
// old result is still shown: one lock for all folders costs nothing.
std::mutex& NamesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& ItemsMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

char* TLocalFolder::TByteBlocks::Room(size_t n, size_t start) {
  if (used + n > size) {
    size = static_cast<uint32_t>(std::max<size_t>({n, std::min<size_t>(size * 2, 4096), start}));
    blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    used = 0;
  }
  char* at = blocks.back().get() + used;
  used += static_cast<uint32_t>(n);
  return at;
}

void TLocalFolder::TByteBlocks::Reserve(size_t n) {
  // Sizes are kept in 32 bits; a larger reservation (no folder holds that many
  // names) is left to the growing blocks.
  if (used + n <= size || n > UINT32_MAX) return;
  size = static_cast<uint32_t>(n);
  blocks.push_back(std::make_unique_for_overwrite<char[]>(n));
  used = 0;
}

void TLocalFolder::ReserveNames(size_t bytes) {
  std::lock_guard lock(NamesMutex());
  names_.Reserve(bytes);
}

std::string_view TLocalFolder::KeepName(std::string_view name) {
  std::lock_guard lock(NamesMutex());
  // Without a reservation, blocks double from a small start: most folders
  // hold a few files.
  char* at = names_.Room(name.size(), 64);
  std::copy(name.begin(), name.end(), at);
  return {at, name.size()};
}

const uint8_t* TLocalFolder::KeepBytes(const uint8_t* data, size_t size) {
  std::lock_guard lock(NamesMutex());
  char* at = other_bytes_.Room(size, 64);
  std::copy_n(data, size, reinterpret_cast<uint8_t*>(at));
  return reinterpret_cast<const uint8_t*>(at);
}

TLocalFolder::TItemsLock::TItemsLock() {
  ItemsMutex().lock();
}

TLocalFolder::TItemsLock::~TItemsLock() {
  ItemsMutex().unlock();
}

void* TLocalFolder::ItemRoom(size_t size, size_t align, void (*destroy)(void*)) {
  // operator new[] gives at least the default new alignment; items need less.
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) throw std::bad_alloc();
  if (item_blocks_.empty() || item_blocks_.back().destroy != destroy ||
      item_blocks_.back().count == item_blocks_.back().capacity) {
    // Sized from the listing when the walk told how many files it holds, else
    // doubling from a small start.
    const uint32_t previous = item_blocks_.empty() ? 0 : item_blocks_.back().capacity;
    const size_t wanted =
        items_expected_ > 0 ? items_expected_ : std::clamp<size_t>(previous * 2, 4, 256);
    items_expected_ = 0;
    const auto capacity = static_cast<uint32_t>(std::min<size_t>(wanted, UINT32_MAX / size));
    item_blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(capacity * size), destroy,
                            static_cast<uint32_t>(size), 0, capacity});
  }
  TItemBlock& block = item_blocks_.back();
  return block.bytes.get() + static_cast<size_t>(block.count) * block.item_size;
}

void TLocalFolder::DestroyItems() {
  for (auto& block : item_blocks_) {
    for (uint32_t i = 0; i < block.count; ++i) {
      block.destroy(block.bytes.get() + static_cast<size_t>(i) * block.item_size);
    }
  }
  item_blocks_.clear();
}

}  // namespace nrv
