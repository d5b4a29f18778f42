// The local scanner's last look before an action takes a duplicate's data away,
// and the kept copy it keeps.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/group.h"
#include "platform/long_paths.h"
#include "scanners/content_check.h"
#include "scanners/scanner_local.h"

namespace nrv {

IFileInfoPtr TScannerLocal::KeptCopyOf(const IFileInfoPtr& item) {
  TGroup* group = item ? item->GetGroup() : nullptr;
  if (!group) return nullptr;
  if (!group->IsSorted()) group->Sort();
  for (const bool shown : {true, false}) {
    for (const auto& f : group->Files()) {
      if (f == item || f->IsChecked() || f->IsResolved() || f->IsVisible() != shown) continue;
      const TLocalFile* local = AsLocalFile(f);
      struct stat st {};
      // A symbolic link holds no data: the data it shows may be the very file
      // that is about to go.
      if (!local || !platform::StatPath(local->GetFullName(), st, false) || !S_ISREG(st.st_mode) ||
          !local->IsUnchangedSinceScan(st)) {
        continue;
      }
      return f;
    }
  }
  return nullptr;
}

TRemovalCheck TScannerLocal::CheckRemoval(const IFileInfoPtr& item,
                                          const TRemovalOptions& options) {
  TRemovalCheck check;
  const TLocalFile* local = AsLocalFile(item);
  if (!local) return check;
  struct stat st {};
  if (!CheckStillThere(*local, st, check)) return check;
  return CheckAgainstKeptCopy(item, local->GetFullName(), st, options, true);
}

bool TScannerLocal::CheckStillThere(const TLocalFile& local, struct stat& st,
                                    TRemovalCheck& check) {
  if (!platform::StatPath(local.GetFullName(), st, false)) {
    if (errno == ENOENT || errno == ENOTDIR) {
      check.verdict = TRemovalVerdict::rvGone;
    } else {
      check.verdict = TRemovalVerdict::rvChangedSinceScan;
      check.detail = std::strerror(errno);
    }
    return false;
  }
  if (!local.IsUnchangedSinceScan(st)) {
    check.verdict = TRemovalVerdict::rvChangedSinceScan;
    return false;
  }
  return true;
}

TRemovalCheck TScannerLocal::CheckAgainstKeptCopy(const IFileInfoPtr& item, const std::string& path,
                                                  const struct stat& st,
                                                  const TRemovalOptions& options,
                                                  bool read_content) {
  TRemovalCheck check;
  const TLocalFile* local = AsLocalFile(item);
  check.kept = KeptCopyOf(item);
  if (!check.kept) {
    check.verdict = TRemovalVerdict::rvNoKeptCopy;
    return check;
  }
  const TLocalFile* kept = AsLocalFile(check.kept);
  const bool same_inode = kept->Device() == st.st_dev && kept->Inode() == st.st_ino;
  // One inode under two paths: a hard link is one of several names, and the
  // others keep the data; with a single link (a bind mount) removing one path
  // removes the kept copy too.
  if (same_inode && st.st_nlink <= 1) {
    check.verdict = TRemovalVerdict::rvSameFileAsKeptCopy;
    return check;
  }
  check.names_kept_file = same_inode;
  if (!read_content) {
    check.verdict = TRemovalVerdict::rvSafe;
    return check;
  }

  // The file is read as it is now (it may be under another name, with a change
  // time its rename moved); what it holds must be what the scan saw.
  const TFileIdentity read_as = TFileIdentity::Of(st);
  TContentComparison read;
  read.outcome = TContentComparison::kEqual;
  // A mode that compared contents never takes a file away on the strength of a
  // digest it stored (a damaged cache could make two different files one
  // group): the two are compared again, byte by byte, whatever the setting
  // says. Only the name mode, whose groups never claimed equal content, leaves
  // it to the setting.
  if (!same_inode && (options.verify_content || ExactMatch())) {
    read = CompareContents(path, read_as, kept->GetFullName(), kept->Identity(),
                           options.record_content);
  } else if (options.record_content) {
    read.digest = local->ScanContentDigest();
    // Without a digest from the scan the item is read once for it where its
    // content is known to be the kept copy's: in a content mode, or as another
    // name of the kept copy's inode. The name mode without verification has
    // nothing to tell what the content was.
    if (read.digest.empty() && (ExactMatch() || options.verify_content)) {
      read = CompareContents(path, read_as, {}, {}, true);
    }
  }
  switch (read.outcome) {
    case TContentComparison::kEqual:
      check.verdict = TRemovalVerdict::rvSafe;
      check.content_digest = read.digest;
      break;
    case TContentComparison::kDiffer:
      check.verdict = TRemovalVerdict::rvContentDiffers;
      break;
    case TContentComparison::kChanged:
      check.verdict = TRemovalVerdict::rvChangedSinceScan;
      check.detail = read.error;
      break;
    case TContentComparison::kUnreadable:
      check.verdict = TRemovalVerdict::rvContentUnreadable;
      check.detail = read.error;
      break;
  }
  return check;
}

namespace {

// The members of `group` that are names of the inode (device, inode), except
// `skip`, follow the inode's new change time when nothing else changed.
void FollowInode(TGroup& group, uint64_t device, uint64_t inode, const TLocalFile* skip) {
  for (const auto& f : group.Files()) {
    TLocalFile* other = AsLocalFile(f);
    if (!other || other == skip || other->Device() != device || other->Inode() != inode) continue;
    struct stat st {};
    if (!platform::StatPath(other->GetFullName(), st, false) || !S_ISREG(st.st_mode)) continue;
    TFileIdentity expected = other->Identity();
    expected.changed = TDateTime::FromTimespec(st.st_ctim);
    if (TFileIdentity::Of(st) == expected) other->FollowChangeTime(expected.changed);
  }
}

}  // namespace

void TScannerLocal::FollowRemovedName(const TLocalFile& removed) {
  if (TGroup* group = removed.GetGroup()) {
    FollowInode(*group, removed.Device(), removed.Inode(), &removed);
  }
}

void TScannerLocal::FollowLinkedName(const TLocalFile& kept) {
  if (TGroup* group = kept.GetGroup()) FollowInode(*group, kept.Device(), kept.Inode(), nullptr);
}

}  // namespace nrv
