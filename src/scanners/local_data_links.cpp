// What the local scanner knows of members that hold their data together: hard
// links (one file under several names) and files that share all their data
// blocks on a copy-on-write file system. Such a member frees no space when it
// goes or is linked, and the results and the space estimates say so.
#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <utility>

#include "engine/group.h"
#include "platform/data_sharing.h"
#include "platform/long_paths.h"
#include "platform/unique_fd.h"
#include "scanners/scanner_local.h"

namespace nrv {

namespace {

using platform::TUniqueFd;

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens the member for its extent map, only while it is the regular file the
// scan found.
TUniqueFd OpenAsScanned(const TLocalFile& file) {
  TUniqueFd fd(platform::OpenPath(file.GetFullName(), kOpenFlags));
  struct stat st {};
  if (fd.get() >= 0 &&
      (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !file.IsUnchangedSinceScan(st))) {
    return TUniqueFd(-1);
  }
  return fd;
}

bool SameInode(const TLocalFile& a, const TLocalFile& b) {
  return a.Device() == b.Device() && a.Inode() == b.Inode();
}

constexpr const char* kOtherFileSystem = "the kept copy is on another file system";
constexpr const char* kNoKeptCopy = "no member of its group is left as the copy to keep";
constexpr const char* kChanged = "it was changed or replaced since the scan";
constexpr const char* kCannotShare = "this file system cannot share data between files";

void NotPossible(TSpaceEstimate& e, const char* reason) {
  if (e.not_possible++ == 0) e.reason = reason;
}

}  // namespace

bool TScannerLocal::DeviceMayShareData(dev_t device, int fd) {
  auto it = share_devices_.find(device);
  if (it == share_devices_.end()) {
    it = share_devices_.emplace(device, platform::MayShareData(fd)).first;
  }
  return it->second;
}

void TScannerLocal::MarkDataLinks(TGroup& group) {
  // Each member is compared with the earlier members that hold data of their
  // own; the extent maps are read only where the file system can share.
  std::vector<std::pair<TLocalFile*, TUniqueFd>> owners;
  for (const auto& f : group.Files()) {
    TLocalFile* local = AsLocalFile(f);
    if (!local) continue;
    TDataLink link = TDataLink::dlNone;
    for (const auto& owner : owners) {
      if (SameInode(*owner.first, *local)) {
        link = TDataLink::dlHardLink;
        break;
      }
    }
    TUniqueFd fd(-1);
    // Where the file system is already known to keep every file's data apart
    // (most of them), no member needs opening.
    const auto known = share_devices_.find(local->Device());
    const bool may_share = known == share_devices_.end() || known->second;
    if (link == TDataLink::dlNone && local->GetSize() > 0 && may_share) {
      for (auto& owner : owners) {
        if (owner.first->Device() != local->Device()) continue;
        if (fd.get() < 0) {
          fd = OpenAsScanned(*local);
          if (fd.get() < 0 || !DeviceMayShareData(local->Device(), fd.get())) break;
        }
        if (owner.second.get() < 0) owner.second = OpenAsScanned(*owner.first);
        if (owner.second.get() >= 0 && platform::SharesAllData(owner.second.get(), fd.get())) {
          link = TDataLink::dlSharedData;
          break;
        }
      }
    }
    local->SetDataLink(link);
    if (link == TDataLink::dlNone) owners.emplace_back(local, std::move(fd));
  }
}

TSpaceEstimate TScannerLocal::EstimateSpaceFreed(const std::vector<IFileInfoPtr>& members,
                                                 TResolveAction action) {
  TSpaceEstimate e;
  if (action != TResolveAction::raReplaceWithHardLink && action != TResolveAction::raShareData) {
    return e;
  }
  // Hard links: a file's blocks come free only when every name of it is
  // replaced (and, as the replaced files go to the trash, once it is emptied).
  struct TNames {
    int replaced = 0;
    struct stat st {};
  };
  std::map<std::pair<dev_t, ino_t>, TNames> files;
  for (const auto& member : members) {
    TLocalFile* local = AsLocalFile(member);
    if (!local) continue;
    const IFileInfoPtr kept = KeptCopyOf(member);
    const TLocalFile* kept_local = kept ? AsLocalFile(kept) : nullptr;
    if (!kept_local) {
      NotPossible(e, kNoKeptCopy);
      continue;
    }
    if (SameInode(*local, *kept_local)) {
      ++e.already_linked;
      continue;
    }
    if (local->Device() != kept_local->Device()) {
      NotPossible(e, kOtherFileSystem);
      continue;
    }
    TUniqueFd fd = OpenAsScanned(*local);
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
      NotPossible(e, kChanged);
      continue;
    }
    if (action == TResolveAction::raReplaceWithHardLink) {
      ++e.files;
      TNames& names = files[{st.st_dev, st.st_ino}];
      ++names.replaced;
      names.st = st;
      continue;
    }
    if (!platform::MayShareData(fd.get())) {
      NotPossible(e, kCannotShare);
      continue;
    }
    TUniqueFd kept_fd = OpenAsScanned(*kept_local);
    if (kept_fd.get() >= 0 && platform::SharesAllData(kept_fd.get(), fd.get())) {
      ++e.already_linked;
      continue;
    }
    ++e.files;
    e.bytes += static_cast<int64_t>(platform::UnsharedBytes(fd.get()));
  }
  for (const auto& [inode, names] : files) {
    if (names.replaced >= static_cast<int>(names.st.st_nlink)) {
      e.bytes += static_cast<int64_t>(names.st.st_blocks) * 512;
    }
  }
  return e;
}

}  // namespace nrv
