#pragma once
// The last look at a duplicate before an action takes its data away (delete,
// trash, replace with a link). The item must still be the file the scan found;
// its group must still hold a kept copy (a member that is not checked, not
// resolved, a regular file and not a symbolic link, also unchanged since the
// scan); the item must not be that very file under another path; and, unless the
// user turned it off, the item's content must equal the kept copy's as it is now.
#include <string>

#include "engine/file_info.h"

namespace nrv {

enum class TRemovalVerdict {
  rvSafe,
  rvNotChecked,          // the scan mode cannot make the check (nothing is removed)
  rvGone,                // nothing is at the item's path any more
  rvChangedSinceScan,    // another file, or the same one written, since the scan
  rvNoKeptCopy,          // no member of its group qualifies as the copy that stays
  rvSameFileAsKeptCopy,  // one file reached under two paths (a bind mount)
  rvContentDiffers,      // its bytes are not the kept copy's
  rvContentUnreadable    // the two could not be read to the end to compare them
};

struct TRemovalOptions {
  // Compare the item with the kept copy byte by byte; off, only the identities
  // (device, inode, size, modification and change time) are checked.
  bool verify_content = true;
  // Find the SHA-256 digest of the item's content, for an undo that can only
  // copy it back from another member (permanent delete, link).
  bool record_content = false;
};

struct TRemovalCheck {
  TRemovalVerdict verdict = TRemovalVerdict::rvNotChecked;
  // The copy that stays: what a link points at.
  IFileInfoPtr kept;
  // The item's content digest when asked for and known; empty otherwise.
  std::string content_digest;
  // The system's words for a failure to read, when there was one.
  std::string detail;
  // The item is another name (a hard link) of the kept copy's file.
  bool names_kept_file = false;

  bool Safe() const { return verdict == TRemovalVerdict::rvSafe; }
};

// What an action that takes an item's data away did with it.
struct TRemovalOutcome {
  bool done = false;
  // Done without a change: the item already was what the action makes of it (a
  // hard link of the kept copy, or sharing all its data): nothing to undo.
  bool unchanged = false;
  std::string failure;  // why it was left as it is
  TRemovalCheck check;  // the check it passed: the kept copy, the content digest
};

// Why the item was left as it is, in plain English (empty for a safe item).
std::string RemovalRefusalText(const TRemovalCheck& check);

class TGroup;

// Before an action on the checked files starts: whether each group still has a
// copy to keep. A group whose every member is checked is the selection's doing
// (the user may act anyway); a group whose unchecked members were deleted,
// replaced or written since the scan has nothing left that the scan vouched
// for, and no option makes its checked files safe to take away.
enum class TKeptCopyState {
  kcKept,        // a member that stays is still the file the scan found
  kcAllChecked,  // the action would take every member
  kcGone,        // the members that were to stay are no longer there
  kcChanged      // they are there, but not as the scan found them
};

struct TKeptCopyCheck {
  TKeptCopyState state = TKeptCopyState::kcKept;
  // The member that was to stay (the first one, in group order) when it is
  // gone or changed.
  IFileInfoPtr copy;
};

// Looks at the files on disk (no content is read). A group without checked,
// shown, unresolved members is not acted on and counts as keeping its copy.
TKeptCopyCheck CheckKeptCopy(const TGroup& group);

}  // namespace nrv
