// File operations of the local scanner: delete, trash, move, rename, link and
// their undo. Each is one journalled step (file_steps.h): it acts on the very
// file it checked, never replaces an existing file, and can be finished, rolled
// back or undone from the journal after a crash or a restart.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "engine/group.h"
#include "platform/drives.h"
#include "platform/long_paths.h"
#include "platform/path_forms.h"
#include "scanners/scanner_local.h"
#include "services/app_log.h"

namespace nrv {

namespace {

bool AnyEntryAt(const std::string& path) {
  struct stat st {};
  return platform::StatPath(path, st, false);
}

TJournalIdentity ScanIdentityOf(const TLocalFile& file) {
  const TFileIdentity id = file.Identity();
  return {static_cast<uint64_t>(id.device), static_cast<uint64_t>(id.inode), id.size,
          id.modified.ns, static_cast<uint32_t>(file.Mode() & S_IFMT)};
}

}  // namespace

// A step that gave the file its name back has moved its change time by the two
// renames: it is still the file of the scan when nothing else changed, and a
// retry must not take it for another. (Whatever a removal needs of its content
// is compared again on the taken file each time.)
void TScannerLocal::FollowOwnChangeTime(TLocalFile& local) {
  struct stat st {};
  if (!platform::StatPath(local.GetFullName(), st, false)) return;
  TFileIdentity expected = local.Identity();
  expected.changed = TDateTime::FromTimespec(st.st_ctim);
  if ((st.st_mode & S_IFMT) == (local.Mode() & S_IFMT) && TFileIdentity::Of(st) == expected) {
    local.FollowChangeTime(expected.changed);
  }
}

TStepResult TScannerLocal::RunStep(TLocalFile& local, TJournalOp op, const std::string& target,
                                   const TClaimVerifier& verify, const TLocalFile* kept) {
  TStepRequest request;
  request.op = op;
  request.folder = local.GetPath();
  request.name = std::string(local.Name());
  request.expected = ScanIdentityOf(local);
  request.target = target;
  if (kept) request.kept = ScanIdentityOf(*kept);
  TActionJournal& journal = ActionJournal();
  std::string why;
  if (!journal.IsOpen() && !journal.Open(TActionJournal::DefaultPath(), why)) {
    last_failure_ = "the action journal could not be opened: " + why;
    return TStepResult{false, 0, last_failure_, {}, {}, 0};
  }
  // An operation outside an engine action is an action of its own.
  int64_t action = journal.CurrentAction();
  const bool own_action = action == 0;
  if (own_action) {
    try {
      action = journal.BeginAction(JournalOpName(op), program_invocation_short_name);
    } catch (const std::exception& e) {
      last_failure_ = std::string("the action journal could not be written: ") + e.what();
      return TStepResult{false, 0, last_failure_, {}, {}, 0};
    }
  }
  TStepResult result = RunFileStep(journal, action, request, verify);
  if (own_action) journal.FinishAction(action);
  if (result.unchanged) {
    last_failure_.clear();
  } else if (result.done) {
    local.SetJournalStep(result.step_id);
    last_failure_.clear();
  } else {
    last_failure_ = result.reason;
    FollowLinkedName(local);
  }
  return result;
}

TRemovalOutcome TScannerLocal::RemoveChecked(const IFileInfoPtr& item, TResolveAction kind,
                                             const TRemovalOptions& asked) {
  TRemovalOutcome outcome;
  TRemovalOptions options = asked;
  // A hard link makes the name show the kept copy's content: only a file with
  // exactly that content may become one, whatever the mode and the setting.
  if (kind == TResolveAction::raReplaceWithHardLink) options.verify_content = true;
  TLocalFile* local = AsLocalFile(item);
  if (!local) {
    outcome.failure = RemovalRefusalText(outcome.check);
    return outcome;
  }
  // What can be told without touching the file refuses early; the rest of the
  // check runs on the file once it is taken.
  struct stat st {};
  if (!CheckStillThere(*local, st, outcome.check)) {
    outcome.failure = RemovalRefusalText(outcome.check);
    return outcome;
  }
  outcome.check = CheckAgainstKeptCopy(item, local->GetFullName(), st, options, false);
  if (!outcome.check.Safe()) {
    outcome.failure = RemovalRefusalText(outcome.check);
    return outcome;
  }
  const IFileInfoPtr kept = outcome.check.kept;
  if (kind == TResolveAction::raReplaceWithHardLink || kind == TResolveAction::raShareData) {
    const TLocalFile* kept_local = AsLocalFile(kept);
    if (kept_local->Device() == st.st_dev && kept_local->Inode() == st.st_ino) {
      // Already another name of the kept copy's file.
      outcome.done = outcome.unchanged = true;
      return outcome;
    }
    if (kept_local->Device() != st.st_dev) {
      outcome.failure = kind == TResolveAction::raShareData
                            ? "the kept copy is on another file system; data is shared only "
                              "within one"
                            : "the kept copy is on another file system, which a hard link cannot "
                              "reach";
      return outcome;
    }
  }
  if (kind == TResolveAction::raShareData) {
    // The kernel compares the bytes itself as it shares them: no reading first.
    const TStepResult result =
        RunStep(*local, TJournalOp::joShare, kept->GetFullName(), nullptr, AsLocalFile(kept));
    outcome.done = result.done;
    outcome.unchanged = result.unchanged;
    if (!result.done) {
      outcome.failure = result.reason;
      return outcome;
    }
    // Dates the file system moved were put back, which moves the change time.
    FollowOwnChangeTime(*local);
    if (!result.unchanged) {
      AppLog().WriteLog("File shares its data with the kept copy: " + local->GetDisplayName(), 3);
    }
    return outcome;
  }
  TRemovalCheck final_check;
  const TClaimVerifier verify = [&](const std::string& claimed, const struct stat& claimed_st) {
    final_check = CheckAgainstKeptCopy(item, claimed, claimed_st, options, true);
    TClaimCheck c;
    // The link and the undo name the copy that was checked first: the kept copy
    // must not have changed to another member meanwhile.
    if (final_check.Safe() && final_check.kept != kept) {
      final_check.verdict = TRemovalVerdict::rvNoKeptCopy;
    }
    c.safe = final_check.Safe();
    c.reason = RemovalRefusalText(final_check);
    c.digest = final_check.content_digest;
    return c;
  };
  const TJournalOp op = JournalOpOf(kind);
  const TStepResult result = RunStep(*local, op, kept->GetFullName(), verify, AsLocalFile(kept));
  if (!result.done) {
    outcome.failure = result.reason;
    return outcome;
  }
  outcome.done = true;
  outcome.check = final_check;
  if (op == TJournalOp::joTrash) local->SetDestLocation(result.where);
  FollowRemovedName(*local);
  if (op == TJournalOp::joHardLink) {
    // The kept copy's file has one name more, which moved its change time.
    FollowLinkedName(*AsLocalFile(kept));
  }
  static const char* const kLogText[] = {"",
                                         "File deleted: ",
                                         "File moved to trash: ",
                                         "",
                                         "",
                                         "File replaced with link: ",
                                         "File replaced with hard link: "};
  AppLog().WriteLog(kLogText[static_cast<int>(op)] + local->GetDisplayName(), 3);
  return outcome;
}

bool TScannerLocal::DeleteFile(const IFileInfoPtr& file, bool permanently) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  struct stat st {};
  if (!platform::StatPath(local->GetFullName(), st, false)) {
    // Already gone: nothing to delete and nothing to record.
    if (errno == ENOENT) return true;
  } else if (S_ISDIR(st.st_mode)) {
    return true;  // a folder that took the file's name is not the file
  }
  const IFileInfoPtr kept = KeptCopyOf(file);
  const TStepResult result =
      RunStep(*local, permanently ? TJournalOp::joDelete : TJournalOp::joTrash,
              kept ? kept->GetFullName() : std::string(), nullptr);
  if (!result.done) return false;
  if (!permanently) local->SetDestLocation(result.where);
  FollowRemovedName(*local);
  AppLog().WriteLog(std::string(permanently ? "File deleted: " : "File moved to trash: ") +
                        local->GetDisplayName(),
                    3);
  return true;
}

bool TScannerLocal::LinkToOriginal(const IFileInfoPtr& file) {
  return RemoveChecked(file, TResolveAction::raReplaceWithLink, {true, true}).done;
}

bool TScannerLocal::LinkToCopy(const IFileInfoPtr& file, const IFileInfoPtr& /*kept*/) {
  // The link always goes to the kept copy the check finds on the taken file.
  return LinkToOriginal(file);
}

bool TScannerLocal::MoveFile(const IFileInfoPtr& file, const IFolderPtr& dest_folder,
                             bool keep_folder_structure) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !AsLocalFolder(dest_folder) || !dest_folder->Exists()) {
    last_failure_ = "the destination folder does not exist";
    return false;
  }
  const std::string full = local->GetFullName();
  std::string target;
  if (keep_folder_structure) {
    // The path below the mount point is kept below the destination.
    const std::string root = platform::IncludeTrailingSeparator(platform::GetDisplayDrive(full));
    const size_t at = root.empty() ? std::string::npos : full.find(root);
    if (at == std::string::npos) {
      last_failure_ = "its mount point could not be found";
      return false;
    }
    target = dest_folder->GetName() + full.substr(at + root.size());
  } else {
    target = dest_folder->GetName() + local->GetName();
  }
  const TStepResult result = RunStep(*local, TJournalOp::joMove, target, nullptr);
  if (!result.done) return false;
  local->SetDestLocation(result.where);
  return true;
}

bool TScannerLocal::Rename(const IFileInfoPtr& file, const std::string& new_name) {
  TLocalFile* local = AsLocalFile(file);
  if (!local) return false;
  if (local->GetName() == new_name) return true;
  // A name with a separator would move the file elsewhere.
  if (new_name.empty() || new_name == "." || new_name == ".." ||
      new_name.find('/') != std::string::npos) {
    last_failure_ = "the new name is not a file name";
    return false;
  }
  const std::string ext = platform::ExtractFileExt(new_name);
  const std::string base = new_name.substr(0, new_name.size() - ext.size());
  std::string candidate = new_name;
  for (int i = 1; AnyEntryAt(local->GetPath() + candidate) && i <= 99; ++i) {
    candidate = base + " (" + std::to_string(i) + ")" + ext;
  }
  const TStepResult result = RunStep(*local, TJournalOp::joRename, candidate, nullptr);
  if (!result.done) return false;
  local->SetDestLocation(result.where);
  return true;
}

bool TScannerLocal::UndoItemStep(TLocalFile& local) {
  TActionJournal& journal = ActionJournal();
  const auto step =
      local.GetJournalStep() > 0 ? journal.Step(local.GetJournalStep()) : std::nullopt;
  if (!step) {
    last_failure_ = "the action journal holds no record of what was done to it";
    return false;
  }
  if (step->state == TStepState::ssUndone) return true;
  // A removed content may also be found in the other members of its group.
  std::vector<std::string> sources;
  if (TGroup* group = local.GetGroup()) {
    for (const auto& f : group->Files()) {
      if (AsLocalFile(f) && AsLocalFile(f) != &local) sources.push_back(f->GetFullName());
    }
  }
  const TStepReport report = UndoStep(journal, *step, sources, local.GetRemovedContent());
  last_failure_ = report.ok ? std::string() : report.text;
  if (report.ok) {
    // The file that came back is the scan's file under its name again (only
    // the renames moved its change time), so the action can be repeated; and
    // a hard link's undo took one name from the kept copy's file again.
    // (Every name of its file follows: undoing another name of it moves the
    // change time of them all.)
    FollowLinkedName(local);
    if (step->op == TJournalOp::joHardLink && local.GetGroup()) {
      for (const auto& f : local.GetGroup()->Files()) {
        const TLocalFile* other = AsLocalFile(f);
        if (other && other->Device() == step->moved.device && other->Inode() == step->moved.inode) {
          FollowLinkedName(*other);
          break;
        }
      }
    }
  }
  return report.ok;
}

bool TScannerLocal::UnDeleteFile(const IFileInfoPtr& file, bool /*permanently*/) {
  TLocalFile* local = AsLocalFile(file);
  if (!local || !UndoItemStep(*local)) return false;
  local->SetDestLocation({});
  return true;
}

bool TScannerLocal::PutBack(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  return local && UndoItemStep(*local);
}

bool TScannerLocal::Unlink(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  return local && UndoItemStep(*local);
}

bool TScannerLocal::RestoreName(const IFileInfoPtr& file) {
  TLocalFile* local = AsLocalFile(file);
  return local && UndoItemStep(*local);
}

}  // namespace nrv
