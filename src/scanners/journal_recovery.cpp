// Settling the steps a process left unfinished (it was killed, or the power
// went): each file ends up in the state before or after its step. A file that
// has fully reached its new place is left there (and the rest of the step
// finished); anything else is put back. The private name of a taken file is
// random, so whatever stands under it is the file the step took.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/entry_at.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "scanners/file_steps.h"
#include "scanners/file_steps_internal.h"
#include "services/app_log.h"

namespace nrv {

namespace {

using platform::TUniqueFd;

struct TSettled {
  TStepState state;
  std::string text;
};

TSettled PutBack(int dir, const TJournalStep& step, const std::string& what) {
  std::string note;
  if (!steps::GiveBack(dir, step, note)) return {step.state, note};
  return {TStepState::ssRolledBack, what + " was rolled back" + (note.empty() ? "" : "; " + note)};
}

bool IsOurLink(int dir, const TJournalStep& step) {
  char text[4096];
  const ssize_t n = readlinkat(dir, step.name.c_str(), text, sizeof text);
  return n >= 0 && std::string(text, static_cast<size_t>(n)) == step.temp;
}

TSettled SettleTrash(int dir, const TJournalStep& step, bool taken) {
  struct stat st {};
  const bool in_trash = step.state == TStepState::ssStaged && !step.target.empty() &&
                        platform::StatPath(step.target, st, false) &&
                        steps::SameFile(st, step.identity);
  if (in_trash) return {TStepState::ssDone, "the move to the trash was finished"};
  if (step.state == TStepState::ssStaged && !step.target.empty() &&
      !platform::StatPath(step.target, st, false)) {
    // A record without its file: written just before the crash.
    platform::UnlinkPath(platform::TrashInfoPathOf(step.target));
  }
  if (taken) return PutBack(dir, step, "the move to the trash");
  return {TStepState::ssRolledBack, "nothing had been changed"};
}

TSettled SettleMove(int dir, const TJournalStep& step, bool taken) {
  const std::string dest_folder = platform::ExtractFilePath(step.target);
  const std::string dest_name = platform::ExtractFileName(step.target);
  TUniqueFd ddir(platform::OpenFolderFd(dest_folder));
  const bool copy_left =
      ddir.get() >= 0 && !step.temp.empty() && platform::EntryAt(ddir.get(), step.temp);
  if (step.state == TStepState::ssStaged) {
    // The copy was complete and on the disk: finish the move.
    if (copy_left && !platform::RenameAtNoReplace(ddir.get(), step.temp, ddir.get(), dest_name)) {
      unlinkat(ddir.get(), step.temp.c_str(), 0);
      if (taken) return PutBack(dir, step, "the move");
      return {step.state, "the copy could not take its name and the original is gone"};
    }
    if (taken && unlinkat(dir, step.claimed.c_str(), 0) != 0) {
      return {step.state, "the original could not be removed: " + FileErrorText(errno)};
    }
    return {TStepState::ssDone, "the move was finished"};
  }
  // A copy that was not complete is removed; the original goes back.
  if (copy_left) unlinkat(ddir.get(), step.temp.c_str(), 0);
  if (taken) return PutBack(dir, step, "the move");
  if (ddir.get() >= 0 && steps::IsFileAt(ddir.get(), dest_name, step.identity)) {
    return {TStepState::ssDone, "the move had been made"};
  }
  // A move that takes no private name (a mail's, staged the way mail is
  // delivered) is made once its source is gone and its target stands.
  if (step.claimed.empty() && ddir.get() >= 0 && !platform::EntryAt(dir, step.name) &&
      platform::EntryAt(ddir.get(), dest_name)) {
    return {TStepState::ssDone, "the move had been made"};
  }
  return {TStepState::ssRolledBack, "nothing had been changed"};
}

// A hard link: the replaced file reached the trash, so the name leads to the
// kept copy, or it did not, and the file gets its name back. Only an extra
// name the step made is ever removed, never the last name of a file.
TSettled SettleHardLink(int dir, const TJournalStep& step, bool taken) {
  struct stat st {};
  if (step.state == TStepState::ssStaged && !step.trashed.empty()) {
    if (platform::StatPath(step.trashed, st, false) && steps::SameFile(st, step.identity)) {
      std::string given;
      if (!platform::EntryAt(dir, step.name) && platform::EntryAt(dir, step.temp)) {
        steps::RenameOrBeside(dir, step.temp, dir, step.name, given);
      }
      steps::DropExtraName(dir, step.temp, step.moved);
      return {TStepState::ssDone, "the hard link was finished"};
    }
    if (!platform::StatPath(step.trashed, st, false)) {
      // A record without its file: written just before the crash.
      platform::UnlinkPath(platform::TrashInfoPathOf(step.trashed));
    }
  }
  steps::DropExtraName(dir, step.temp, step.moved);
  if (!taken) return {TStepState::ssRolledBack, "nothing had been changed"};
  steps::DropExtraName(dir, step.name, step.moved);
  return PutBack(dir, step, "the hard link");
}

TSettled Settle(int dir, const TJournalStep& step) {
  const bool taken = !step.claimed.empty() && platform::EntryAt(dir, step.claimed);
  switch (step.op) {
    case TJournalOp::joRename:
      if (steps::IsFileAt(dir, step.target, step.identity)) {
        return {TStepState::ssDone, "the rename had been made"};
      }
      return {TStepState::ssRolledBack, "nothing had been changed"};
    case TJournalOp::joDelete:
      if (taken) return PutBack(dir, step, "the delete");
      if (step.state == TStepState::ssVerified) return {TStepState::ssDone, "the delete was made"};
      return {TStepState::ssRolledBack, "nothing had been changed"};
    case TJournalOp::joTrash:
      return SettleTrash(dir, step, taken);
    case TJournalOp::joLink:
      if (step.state == TStepState::ssVerified && IsOurLink(dir, step)) {
        if (taken && unlinkat(dir, step.claimed.c_str(), 0) != 0) {
          return {step.state, "the replaced file could not be removed: " + FileErrorText(errno)};
        }
        return {TStepState::ssDone, "the link was finished"};
      }
      if (taken) return PutBack(dir, step, "the link");
      return {TStepState::ssRolledBack, "nothing had been changed"};
    case TJournalOp::joMove:
      return SettleMove(dir, step, taken);
    case TJournalOp::joHardLink:
      return SettleHardLink(dir, step, taken);
    case TJournalOp::joShare:
      // The kernel shares only equal bytes, each range at once: both files
      // hold what they held, whatever the step had reached.
      return {TStepState::ssRolledBack, "no file had changed its content"};
  }
  return {step.state, "unknown step"};
}

}  // namespace

std::vector<TStepReport> RecoverJournal(TActionJournal& journal) {
  std::vector<TStepReport> reports;
  std::set<int64_t> actions;
  for (TJournalStep step : journal.UnfinishedSteps()) {
    TStepReport report;
    TUniqueFd dir(platform::OpenFolderFd(step.folder));
    TSettled settled{step.state, ""};
    if (dir.get() < 0) {
      settled.text = "its folder could not be opened: " + FileErrorText(errno);
    } else {
      settled = Settle(dir.get(), step);
      steps::SyncFolder(dir.get());
    }
    report.ok = settled.state != step.state;
    report.text = settled.text;
    if (report.ok) {
      step.state = settled.state;
      try {
        journal.UpdateStep(step);
      } catch (const std::exception& e) {
        AppLog().WriteLogException("Action journal", e);
      }
      actions.insert(step.action_id);
    }
    AppLog().WriteLog("Interrupted action, " + std::string(JournalOpName(step.op)) + " of " +
                          step.Path() + ": " + report.text,
                      report.ok ? 3 : 1);
    report.step = std::move(step);
    reports.push_back(std::move(report));
  }
  for (int64_t id : actions) journal.FinishAction(id);
  return reports;
}

}  // namespace nrv
