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
  if (!platform::StatPath(local->GetFullName(), st, false)) {
    if (errno == ENOENT || errno == ENOTDIR) {
      check.verdict = TRemovalVerdict::rvGone;
    } else {
      check.verdict = TRemovalVerdict::rvChangedSinceScan;
      check.detail = std::strerror(errno);
    }
    return check;
  }
  if (!local->IsUnchangedSinceScan(st)) {
    check.verdict = TRemovalVerdict::rvChangedSinceScan;
    return check;
  }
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

  TContentComparison read;
  read.outcome = TContentComparison::kEqual;
  if (!same_inode && options.verify_content) {
    read = CompareContents(local->GetFullName(), local->Identity(), kept->GetFullName(),
                           kept->Identity(), options.record_content);
  } else if (options.record_content) {
    read.digest = local->ScanContentDigest();
    // Without a digest from the scan the item is read once for it where its
    // content is known to be the kept copy's: in a content mode, or as another
    // name of the kept copy's inode. The name mode without verification has
    // nothing to tell what the content was.
    if (read.digest.empty() && (ExactMatch() || options.verify_content)) {
      read = CompareContents(local->GetFullName(), local->Identity(), {}, {}, true);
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

void TScannerLocal::FollowRemovedName(const TLocalFile& removed) {
  TGroup* group = removed.GetGroup();
  if (!group) return;
  for (const auto& f : group->Files()) {
    TLocalFile* other = AsLocalFile(f);
    if (!other || other == &removed || other->Device() != removed.Device() ||
        other->Inode() != removed.Inode()) {
      continue;
    }
    struct stat st {};
    if (!platform::StatPath(other->GetFullName(), st, false) || !S_ISREG(st.st_mode)) continue;
    TFileIdentity expected = other->Identity();
    expected.changed = TDateTime::FromTimespec(st.st_ctim);
    if (TFileIdentity::Of(st) == expected) other->FollowChangeTime(expected.changed);
  }
}

bool TScannerLocal::RestoreRemovedContent(const TLocalFile& item, const std::string& target,
                                          std::string& why) {
  const std::string digest = item.GetRemovedContent();
  if (digest.empty()) {
    why = "what the file held was not recorded, so no other file can be trusted to hold it";
    return false;
  }
  struct stat st {};
  if (platform::StatPath(target, st, false)) {
    why = target + " is in the way";
    return false;
  }
  why = "no file of its group holds its content any more";
  TGroup* group = item.GetGroup();
  if (!group) return false;
  for (const auto& f : group->Files()) {
    const TLocalFile* source = AsLocalFile(f);
    if (!source || source == &item) continue;
    std::string failure;
    if (CopyWithDigest(source->GetFullName(), target, digest, failure)) return true;
  }
  return false;
}

}  // namespace nrv
