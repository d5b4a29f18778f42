#pragma once
// One file's part of an action, made so that no race and no crash can turn it
// into a loss:
//
// - The file is first taken: renamed, relative to a descriptor of its folder, to
//   a private name in the same folder. Whatever is saved under its name from then
//   on is another file, and is never touched.
// - What now has the private name is checked: it must be the file the scan found
//   (device, inode, size, modification time, type), and the caller's check (the
//   content against the kept copy, the kept copy unchanged) must pass on it.
//   Otherwise it gets its name back (or, when a new file took that name, a free
//   name beside it) and the step fails with the reason.
// - Only then is it deleted, moved into the trash, moved, or replaced by a link.
//   A hard link to the kept copy is made under a private name first, checked
//   to lead to the kept copy's file, and given the file's name; the file it
//   replaces goes to the trash.
//
// Sharing data with the kept copy takes nothing away (RunShareStep): the file
// stays where it is and only its blocks change, where the kernel finds them
// equal.
//
// Every state is written to the action journal before the disk change it
// announces, so that RecoverJournal can finish or roll back a step a crash cut
// short, and UndoStep can take a finished one back after a restart. Both work
// from the journal alone, by path, checking each file's identity first.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/action_journal.h"

namespace nrv {

// What the caller's last check found on the taken file.
struct TClaimCheck {
  bool safe = false;
  std::string reason;  // why not, in words for the user
  std::string digest;  // the content's SHA-256, for an undo that copies it back
};
// Checks the taken file, now at `claimed_path` (an lstat of it in `st`).
using TClaimVerifier =
    std::function<TClaimCheck(const std::string& claimed_path, const struct stat& st)>;

struct TStepRequest {
  TJournalOp op = TJournalOp::joDelete;
  std::string folder;  // with a trailing "/"
  std::string name;
  // The file the scan found; `mode` holds its type bits.
  TJournalIdentity expected;
  // Move: the destination path. Rename: the new name (in the same folder).
  // Link, hard link, share: the kept copy. Delete, trash: the kept copy, the
  // source an undo copies the content back from.
  std::string target;
  // Hard link, share: the kept copy's file as the scan found it (with its
  // current change time), which the file is to lead to or share blocks with.
  TJournalIdentity kept;
};

struct TStepResult {
  bool done = false;
  int err = 0;          // errno of the call that failed, 0 when a check refused
  std::string reason;   // why the file was left as it is (or where it went instead)
  std::string where;    // the file's new path (trash entry, destination, new name)
  std::string digest;   // as recorded for an undo
  int64_t step_id = 0;  // its record in the journal
  // Done without a change: the file already was what the step makes of it.
  bool unchanged = false;
};

// Where the tests may act between two stages of a step, to play the other
// program that saves a file at the very moment an action runs.
enum class TStepHookPoint {
  kBeforeClaim,  // after the caller's early checks, before the file is taken
  kClaimed,      // taken, not yet checked
  kAfterVerify,  // checked, before the change (share: before the kernel compares)
  kStaged,       // the new entry is prepared (trash record, complete copy, hard link)
  kReplaced      // a hard link has the name, and the file it replaced is in the trash
};
void SetStepTestHook(std::function<void(TStepHookPoint, const std::string& path)> hook);

// Runs one step of the action `action_id` (a journal action). `verify` may be
// empty for steps that take no data away (move, rename).
TStepResult RunFileStep(TActionJournal& journal, int64_t action_id, const TStepRequest& request,
                        const TClaimVerifier& verify);

// Makes the file share the kept copy's data blocks (joShare), acting on the
// file and the kept copy as opened and checked. A file that already shares all
// of them, or is the kept copy's file, is done unchanged; one whose bytes the
// kernel finds different is left as it is. Its times are kept.
TStepResult RunShareStep(TActionJournal& journal, int64_t action_id, const TStepRequest& request);

// What happened to one step when an interrupted action was finished or rolled
// back, or when an action was undone.
struct TStepReport {
  TJournalStep step;
  bool ok = false;
  std::string text;  // what was done, or why not
};

// Finishes or rolls back every step an earlier process left unfinished, so that
// each file is in the state before or after its step, never between.
std::vector<TStepReport> RecoverJournal(TActionJournal& journal);

// Takes one finished step back, after checking that what it would move is what
// the step left there. The step's record is updated (undone, or undo failed
// with the reason).
//
// A delete or a link is undone by copying the content back from the kept copy
// the step recorded, proven by the recorded digest. `other_sources` are more
// files to copy it from (the other members of the file's group), and
// `known_digest` the digest to prove it by when the step recorded none.
TStepReport UndoStep(TActionJournal& journal, const TJournalStep& step,
                     const std::vector<std::string>& other_sources = {},
                     const std::string& known_digest = {});

// Undoes the journal action `action_id`, newest step first; `dry_run` only says
// what would be done.
std::vector<TStepReport> UndoJournalAction(TActionJournal& journal, int64_t action_id,
                                           bool dry_run);

// The system's reason for a failed file operation, in words a person reads on a
// terminal ("no space left on the device", "the target exists"...).
std::string FileErrorText(int err);

}  // namespace nrv
