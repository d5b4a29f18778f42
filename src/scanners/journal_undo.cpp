// Undo from the journal alone: every finished step is taken back by path,
// after checking that what it would move is what the step left there and that
// the folder it goes back to is the one it came from (not a link put in its
// place). A file whose name was taken meanwhile comes back beside it.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/entry_at.h"
#include "platform/file_copy.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "platform/trash.h"
#include "platform/unique_fd.h"
#include "scanners/content_check.h"
#include "scanners/file_steps.h"
#include "scanners/file_steps_internal.h"
#include "services/app_log.h"

namespace nrv {

namespace {

using platform::TUniqueFd;

struct TUndoFailure {
  std::string why;
};

[[noreturn]] void Fail(const std::string& why) {
  throw TUndoFailure{why};
}

// The folder the step took its file from. Made again when an action removed it
// as empty; refused when something else now stands in its place, reached
// through a link.
TUniqueFd OpenHomeFolder(const TJournalStep& step) {
  struct stat st {};
  if (!platform::StatPath(step.folder, st, false) && errno == ENOENT) {
    try {
      platform::ForceDirectories(step.folder);
    } catch (const std::system_error& e) {
      Fail("its folder could not be made again: " + FileErrorText(e.code().value()));
    }
  }
  TUniqueFd dir(platform::OpenFolderFd(step.folder));
  if (dir.get() < 0) Fail("its folder could not be opened: " + FileErrorText(errno));
  if (fstat(dir.get(), &st) == 0 && st.st_dev == step.folder_id.device &&
      st.st_ino == step.folder_id.inode) {
    return dir;
  }
  // Another folder now: acceptable only when no link leads to it.
  TUniqueFd plain(platform::OpenFolderFdNoLinks(step.folder));
  if (plain.get() < 0) {
    Fail("its folder " + step.folder + " was replaced by a link; nothing was put there");
  }
  return plain;
}

std::string Beside(const TJournalStep& step, const std::string& given) {
  return given == step.name ? "" : " as " + step.folder + given + " (a new file has its name)";
}

// Where a removed content can be copied back from, and how it is proven.
struct TCopySources {
  std::vector<std::string> paths;
  std::string digest;
};

// Copies the removed content back under a private name, from the first source
// that holds exactly it, and returns that name.
std::string CopyBack(int dir, const TJournalStep& step, const TCopySources& sources) {
  if (sources.digest.empty()) {
    Fail("what the file held was not recorded, so no other file can be trusted to hold it");
  }
  const std::string temp = platform::PrivateName();
  for (const std::string& source : sources.paths) {
    if (source.empty() || source == step.Path()) continue;
    std::string failure;
    if (CopyWithDigest(source, step.folder + temp, sources.digest, failure)) {
      steps::SyncFolder(dir);
      return temp;
    }
  }
  Fail("no file of its group holds its content any more");
}

// The entry a step left at `path` (in the trash, at the destination), checked
// to be the file `id` relative to its opened folder.
struct TLeftEntry {
  TUniqueFd dir;
  std::string name;
};

TLeftEntry FindLeftEntry(const std::string& path, const TJournalIdentity& id,
                         const std::string& not_it) {
  TLeftEntry e{TUniqueFd(platform::OpenFolderFd(platform::ExtractFilePath(path))),
               platform::ExtractFileName(path)};
  if (e.dir.get() < 0) {
    Fail(platform::ExtractFilePath(path) + " could not be opened: " + FileErrorText(errno));
  }
  if (!steps::IsFileAt(e.dir.get(), e.name, id)) Fail(not_it);
  return e;
}

std::string UndoTrash(const TJournalStep& step) {
  const TLeftEntry entry =
      FindLeftEntry(step.target, step.identity,
                    step.target + " is not the file moved to the trash (the trash was emptied?)");
  TUniqueFd dir = OpenHomeFolder(step);
  std::string given;
  if (!steps::RenameOrBeside(entry.dir.get(), entry.name, dir.get(), step.name, given)) {
    Fail(FileErrorText(errno));
  }
  steps::SyncFolder(dir.get());
  platform::UnlinkPath(platform::TrashInfoPathOf(step.target));
  return "restored from the trash" + Beside(step, given);
}

std::string UndoMove(const TJournalStep& step) {
  const TLeftEntry entry =
      FindLeftEntry(step.target, step.moved,
                    step.target + " is not the file that was moved there (moved or changed since)");
  TUniqueFd dir = OpenHomeFolder(step);
  const int ddir = entry.dir.get();
  const std::string& dest_name = entry.name;
  std::string given;
  if (steps::RenameOrBeside(ddir, dest_name, dir.get(), step.name, given)) {
    steps::SyncFolder(dir.get());
    return "moved back" + Beside(step, given);
  }
  if (errno != EXDEV) Fail(FileErrorText(errno));
  // Across file systems: a complete copy first, then the moved file goes.
  const std::string temp = platform::PrivateName();
  try {
    struct stat copy {};
    steps::CopyEntry(ddir, dest_name, step.moved, dir.get(), temp, copy);
  } catch (const std::system_error& e) {
    Fail("it could not be copied back: " + FileErrorText(e.code().value()));
  }
  if (!steps::RenameOrBeside(dir.get(), temp, dir.get(), step.name, given)) {
    const int err = errno;
    unlinkat(dir.get(), temp.c_str(), 0);
    Fail(FileErrorText(err));
  }
  steps::SyncFolder(dir.get());
  if (unlinkat(ddir, dest_name.c_str(), 0) != 0) {
    AppLog().WriteLog("Failed to remove " + step.target + " after copying it back",
                      FileErrorText(errno), 1);
  }
  return "moved back" + Beside(step, given);
}

std::string UndoRename(const TJournalStep& step) {
  TUniqueFd dir = OpenHomeFolder(step);
  if (!steps::IsFileAt(dir.get(), step.target, step.identity)) {
    Fail(step.folder + step.target + " is not the file that was renamed (changed since)");
  }
  if (!platform::RenameAtNoReplace(dir.get(), step.target, dir.get(), step.name)) {
    Fail(errno == EEXIST ? "another file has taken its old name" : FileErrorText(errno));
  }
  steps::SyncFolder(dir.get());
  return "renamed back";
}

std::string UndoDelete(const TJournalStep& step, const TCopySources& sources) {
  TUniqueFd dir = OpenHomeFolder(step);
  const std::string temp = CopyBack(dir.get(), step, sources);
  std::string given;
  if (!steps::RenameOrBeside(dir.get(), temp, dir.get(), step.name, given)) {
    const int err = errno;
    unlinkat(dir.get(), temp.c_str(), 0);
    Fail(FileErrorText(err));
  }
  steps::SyncFolder(dir.get());
  return "restored from its kept copy" + Beside(step, given);
}

std::string UndoLink(const TJournalStep& step, const TCopySources& sources) {
  TUniqueFd dir = OpenHomeFolder(step);
  const std::string temp = CopyBack(dir.get(), step, sources);
  char text[PATH_MAX];
  const ssize_t n = readlinkat(dir.get(), step.name.c_str(), text, sizeof text);
  const bool our_link = n >= 0 && std::string(text, static_cast<size_t>(n)) == step.temp;
  if (our_link) {
    // The link gives up its name only to the complete copy.
    const std::string link_claim = platform::PrivateName();
    if (!platform::RenameAtNoReplace(dir.get(), step.name, dir.get(), link_claim)) {
      const int err = errno;
      unlinkat(dir.get(), temp.c_str(), 0);
      Fail(FileErrorText(err));
    }
    if (!platform::RenameAtNoReplace(dir.get(), temp, dir.get(), step.name)) {
      const int err = errno;
      platform::RenameAtNoReplace(dir.get(), link_claim, dir.get(), step.name);
      unlinkat(dir.get(), temp.c_str(), 0);
      Fail(FileErrorText(err));
    }
    unlinkat(dir.get(), link_claim.c_str(), 0);
    steps::SyncFolder(dir.get());
    return "the link was replaced by the file again";
  }
  std::string given;
  if (!steps::RenameOrBeside(dir.get(), temp, dir.get(), step.name, given)) {
    const int err = errno;
    unlinkat(dir.get(), temp.c_str(), 0);
    Fail(FileErrorText(err));
  }
  steps::SyncFolder(dir.get());
  return "restored from its kept copy" + Beside(step, given);
}

// The replaced file comes back from the trash; the hard link that took its
// name gives it up, unless it has become the kept copy's only name.
std::string UndoHardLink(const TJournalStep& step) {
  const TLeftEntry entry = FindLeftEntry(
      step.trashed, step.identity,
      step.trashed + " is not the file the hard link replaced (the trash was emptied?)");
  TUniqueFd dir = OpenHomeFolder(step);
  struct stat st {};
  const bool our_link = fstatat(dir.get(), step.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(st.st_mode) &&
                        static_cast<uint64_t>(st.st_dev) == step.moved.device &&
                        static_cast<uint64_t>(st.st_ino) == step.moved.inode && st.st_nlink > 1;
  std::string given;
  if (our_link) {
    const std::string link_claim = platform::PrivateName();
    if (!platform::RenameAtNoReplace(dir.get(), step.name, dir.get(), link_claim)) {
      Fail(FileErrorText(errno));
    }
    if (!platform::RenameAtNoReplace(entry.dir.get(), entry.name, dir.get(), step.name)) {
      const int err = errno;
      platform::RenameAtNoReplace(dir.get(), link_claim, dir.get(), step.name);
      Fail(FileErrorText(err));
    }
    struct stat claimed {};
    if (fstatat(dir.get(), link_claim.c_str(), &claimed, AT_SYMLINK_NOFOLLOW) == 0 &&
        claimed.st_nlink > 1) {
      unlinkat(dir.get(), link_claim.c_str(), 0);
    } else {
      // The kept copy lost its other names meanwhile: this one stays, beside.
      steps::RenameOrBeside(dir.get(), link_claim, dir.get(), step.name, given);
    }
    steps::SyncFolder(dir.get());
    platform::UnlinkPath(platform::TrashInfoPathOf(step.trashed));
    return "restored from the trash in place of the hard link";
  }
  if (!steps::RenameOrBeside(entry.dir.get(), entry.name, dir.get(), step.name, given)) {
    Fail(FileErrorText(errno));
  }
  steps::SyncFolder(dir.get());
  platform::UnlinkPath(platform::TrashInfoPathOf(step.trashed));
  return "restored from the trash" + Beside(step, given);
}

}  // namespace

TStepReport UndoStep(TActionJournal& journal, const TJournalStep& step,
                     const std::vector<std::string>& other_sources,
                     const std::string& known_digest) {
  TStepReport report;
  report.step = step;
  TCopySources sources;
  sources.digest = step.digest.empty() ? known_digest : step.digest;
  sources.paths.push_back(step.target);
  sources.paths.insert(sources.paths.end(), other_sources.begin(), other_sources.end());
  try {
    switch (step.op) {
      case TJournalOp::joTrash:
        report.text = UndoTrash(step);
        break;
      case TJournalOp::joMove:
        report.text = UndoMove(step);
        break;
      case TJournalOp::joRename:
        report.text = UndoRename(step);
        break;
      case TJournalOp::joDelete:
        report.text = UndoDelete(step, sources);
        break;
      case TJournalOp::joLink:
        report.text = UndoLink(step, sources);
        break;
      case TJournalOp::joHardLink:
        report.text = UndoHardLink(step);
        break;
      case TJournalOp::joShare:
        report.text = "nothing to restore: the file kept its content and stays a file of its own";
        break;
    }
    report.ok = true;
    report.step.state = TStepState::ssUndone;
    report.step.error.clear();
  } catch (const TUndoFailure& f) {
    report.text = f.why;
    report.step.state = TStepState::ssUndoFailed;
    report.step.error = f.why;
  } catch (const std::exception& e) {
    report.text = e.what();
    report.step.state = TStepState::ssUndoFailed;
    report.step.error = e.what();
  }
  try {
    // The disk shows an undone step (and a failed one is tried again anyway):
    // the record need not be forced there at once.
    journal.UpdateStep(report.step, false);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Action journal", e);
  }
  AppLog().WriteLog(
      "UNDO " + std::string(JournalOpName(step.op)) + ": " + step.Path() + ": " + report.text,
      report.ok ? 3 : 1);
  return report;
}

std::vector<TStepReport> UndoJournalAction(TActionJournal& journal, int64_t action_id,
                                           bool dry_run) {
  std::vector<TStepReport> reports;
  std::vector<TJournalStep> list = journal.StepsOf(action_id);
  std::reverse(list.begin(), list.end());
  bool all = true;
  for (const TJournalStep& step : list) {
    if (step.state != TStepState::ssDone && step.state != TStepState::ssUndoFailed) continue;
    if (dry_run) {
      TStepReport r;
      r.step = step;
      r.ok = true;
      r.text = "would be undone";
      reports.push_back(std::move(r));
      continue;
    }
    reports.push_back(UndoStep(journal, step));
    all = all && reports.back().ok;
  }
  if (!dry_run && all) journal.MarkUndone(action_id);
  return reports;
}

}  // namespace nrv
