// The actions on duplicates: delete (permanently or into the trash), move, rename
// and replace with a link. Each walks the checked members the results show on a
// worker thread while the caller waits (see action_runner.h), marks what it
// changed as resolved, logs it, records one undo entry and, after delete and
// move, removes the folders it left empty.

#include <cerrno>
#include <cstdio>

#include "engine/action_journal.h"
#include "engine/action_runner.h"
#include "engine/action_safety.h"
#include "engine/scan_engine.h"
#include "services/app_log.h"

namespace nrv {

namespace {

// One action's own part; the member loop around it is the same for all.
struct TMemberAction {
  TResolveAction kind;
  // Delete and move: the folders left behind may have become empty.
  bool collects_folders = false;
  // Actions after which the member's data is gone from its place (delete, trash,
  // links), or shares the kept copy's blocks: the scanner's RemoveChecked takes
  // each member, after its removal check (action_safety.h).
  bool destroys_data = false;
  // Actions whose undo copies the content back from another member (permanent
  // delete, link): the member's content digest is recorded for it.
  bool records_content = false;
  // The scanner operation for one member of an action that keeps its data
  // (move, rename); logs the change when it succeeds.
  std::function<bool(IScanner&, const IFileInfoPtr&)> apply;
};

struct TActionContext {
  IScannerPtr scanner;
  std::vector<IFileInfoPtr> members;  // the shown members, in shown order
  bool verify_content = true;
  bool remove_empty_folders = false;
  std::function<void(TResolveAction, std::vector<IFileInfoPtr>, int64_t)> push_undo;
  std::vector<TActionFailure>* failures = nullptr;
  TActionOutcome* outcome = nullptr;
  int64_t journal_action = 0;
};

// A failed operation of a scanner that cannot tell why (it logged the reason).
constexpr const char* kOperationFailed =
    "the file system refused the change (the log has the reason)";

std::string Format(const char* fmt, const std::string& a, const std::string& b) {
  int n = std::snprintf(nullptr, 0, fmt, a.c_str(), b.c_str());
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, a.c_str(), b.c_str());
  return out;
}

void RunMemberLoop(const TMemberAction& action, const TActionContext& ctx,
                   TActionProgress& progress) {
  IScanner& scanner = *ctx.scanner;
  const bool keep_undo = scanner.SupportsUndo();
  std::vector<IFileInfoPtr> changed;
  TFolderList folders;
  // What was changed stays recorded even when a later member throws, so it can
  // still be undone.
  struct TRecord {
    const TMemberAction& action;
    const TActionContext& ctx;
    std::vector<IFileInfoPtr>& changed;
    ~TRecord() {
      if (changed.empty()) return;
      try {
        ctx.push_undo(action.kind, std::move(changed), ctx.journal_action);
      } catch (...) {
        AppLog().WriteLog("Failed to record the action for undo", 1);
      }
    }
  } record{action, ctx, changed};

  for (const auto& member : ctx.members) {
    if (!member->IsChecked() || !member->IsVisible() || member->IsResolved()) continue;
    // Taken first: a moved member may report its new place afterwards.
    const std::string from_folder = member->GetDisplayPath();
    bool ok = false;
    bool unchanged = false;
    std::string failure;
    std::string digest;
    if (action.destroys_data) {
      const TRemovalOutcome outcome =
          scanner.RemoveChecked(member, action.kind, {ctx.verify_content, action.records_content});
      ok = outcome.done;
      unchanged = outcome.unchanged;
      failure = outcome.failure;
      digest = outcome.check.content_digest;
    } else {
      ok = action.apply(scanner, member);
      if (!ok) failure = scanner.LastFailure();
    }
    if (ok) {
      member->SetResolved(true);
      member->SetChecked(false);
      if (action.records_content) member->SetRemovedContent(digest);
      if (action.collects_folders) folders.insert(from_folder);
      if (keep_undo && !unchanged) changed.push_back(member);
      ++ctx.outcome->Done;
      ctx.outcome->Bytes += member->GetSize();
    } else {
      if (failure.empty()) failure = kOperationFailed;
      AppLog().WriteLog("File left as it is (" + failure + "): " + member->GetFullName(), 2);
      ctx.failures->push_back({member, failure});
      ++ctx.outcome->Failed;
    }
    progress.Step(ok);
  }
  if (action.collects_folders && ctx.remove_empty_folders) RemoveEmptyFolders(scanner, folders);
}

// The name a renamed member gets. The file type is what follows the base name in
// the member's name, so a name without an extension is not repeated after the
// added text.
std::string NewNameOf(const IFileInfoPtr& member, const std::string& add_text,
                      bool name_as_original, bool use_suffix) {
  std::string base = member->GetBaseName();
  if (name_as_original) {
    // With no original left, the member keeps its own base name.
    if (TGroup* group = member->GetGroup()) {
      if (auto original = group->GetOrigial(member)) base = original->GetBaseName();
    }
  }
  const std::string own_name = member->GetName();
  const std::string own_base = member->GetBaseName();
  const std::string type = own_name.compare(0, own_base.size(), own_base) == 0
                               ? own_name.substr(own_base.size())
                               : member->GetFileType();
  return (use_suffix ? base + add_text : add_text + base) + type;
}

using TPushUndo = std::function<void(TResolveAction, std::vector<IFileInfoPtr>, int64_t)>;

void RunAction(TScanEngine& engine, const char* failure_text, const TMemberAction& action,
               const TPushUndo& push_undo, std::vector<TActionFailure>& failures,
               TActionOutcome& outcome, const TProgressCallback& progress,
               const TActionWaiter& waiter) {
  try {
    failures.clear();
    outcome = TActionOutcome{action.kind};
    TActionContext ctx;
    ctx.scanner = engine.GetScanner();
    if (!ctx.scanner) return;
    ctx.members = engine.GetFiles();
    ctx.verify_content = engine.ScanSettings().VerifyFileContents;
    ctx.remove_empty_folders = engine.ScanSettings().RemoveEmptyFolders;
    ctx.push_undo = push_undo;
    ctx.failures = &failures;
    ctx.outcome = &outcome;
    // No file is touched unless the journal can record it first.
    TActionJournal& journal = ActionJournal();
    std::string why;
    if (!journal.IsOpen() && !journal.Open(TActionJournal::DefaultPath(), why)) {
      AppLog().WriteLog("The action journal could not be opened", why, 1);
    }
    try {
      ctx.journal_action = journal.BeginAction(JournalOpName(JournalOpOf(action.kind)),
                                               program_invocation_short_name);
    } catch (const std::exception& e) {
      // Every file is reported as left, through the same progress as an action,
      // so that the failure report names the reason.
      AppLog().WriteLogException(failure_text, e);
      const std::string reason =
          std::string("the action journal could not be written: ") + e.what();
      const int32_t total = progress ? engine.GetSelectionInfo().Count : 0;
      RunOnWorker(total, progress, waiter, [&](TActionProgress& p) {
        for (const auto& member : ctx.members) {
          if (member->IsChecked() && member->IsVisible() && !member->IsResolved()) {
            failures.push_back({member, reason});
            ++outcome.Failed;
            p.Step(false);
          }
        }
      });
      return;
    }
    struct TFinish {
      TActionJournal& journal;
      int64_t id;
      ~TFinish() {
        try {
          journal.FinishAction(id);
          journal.Prune(20, 30);
        } catch (const std::exception& e) {
          AppLog().WriteLogException("Action journal", e);
        }
      }
    } finish{journal, ctx.journal_action};
    const int32_t total = progress ? engine.GetSelectionInfo().Count : 0;
    RunOnWorker(total, progress, waiter,
                [&](TActionProgress& p) { RunMemberLoop(action, ctx, p); });
  } catch (const std::exception& e) {
    AppLog().WriteLogException(failure_text, e);
  } catch (...) {
    AppLog().WriteLogException(failure_text);
  }
}

}  // namespace

std::function<void(TResolveAction, std::vector<IFileInfoPtr>, int64_t)>
TScanEngine::UndoRecorder() {
  return [this](TResolveAction kind, std::vector<IFileInfoPtr> items, int64_t journal_action) {
    PushUndo(kind, std::move(items), journal_action);
  };
}

TRemovalCheck TScanEngine::CheckRemoval(const IFileInfoPtr& item, TResolveAction action) {
  IScannerPtr scanner = GetScanner();
  if (!scanner || !item) return {};
  const bool records =
      action == TResolveAction::raDeletePermanently || action == TResolveAction::raReplaceWithLink;
  return scanner->CheckRemoval(item, {FScanSettings.VerifyFileContents, records});
}

TRemovalOutcome IScanner::RemoveChecked(const IFileInfoPtr& item, TResolveAction kind,
                                        const TRemovalOptions& options) {
  TRemovalOutcome outcome;
  outcome.check = CheckRemoval(item, options);
  if (!outcome.check.Safe()) {
    outcome.failure = RemovalRefusalText(outcome.check);
    return outcome;
  }
  switch (kind) {
    case TResolveAction::raReplaceWithLink:
      outcome.done = LinkToCopy(item, outcome.check.kept);
      break;
    case TResolveAction::raDeletePermanently:
    case TResolveAction::raMoveToTrash:
      outcome.done = DeleteFile(item, kind == TResolveAction::raDeletePermanently);
      break;
    default:
      outcome.failure = "this kind of item cannot be linked to its kept copy";
      return outcome;
  }
  if (!outcome.done) outcome.failure = LastFailure();
  return outcome;
}

bool TScanEngine::CanUndoPermanentDelete() {
  IScannerPtr scanner = GetScanner();
  return scanner && scanner->SupportsUndo() &&
         scanner->CanUndoPermanentDelete(FScanSettings.VerifyFileContents);
}

void TScanEngine::DeleteSelected(bool permanently, const TProgressCallback& progress,
                                 const TActionWaiter& waiter) {
  AppLog().WriteLog(permanently ? "Delete selected" : "Move selected to the Trash", 3);
  TMemberAction action;
  action.kind = permanently ? TResolveAction::raDeletePermanently : TResolveAction::raMoveToTrash;
  action.collects_folders = true;
  action.destroys_data = true;
  action.records_content = permanently;
  RunAction(*this, "Failed to delete selected", action, UndoRecorder(), FLastFailures, FLastOutcome,
            progress, waiter);
}

void TScanEngine::MoveSelected(const IFolderPtr& dest_folder, bool keep_folder_structure,
                               const TProgressCallback& progress, const TActionWaiter& waiter) {
  AppLog().WriteLog("Move selected to " + (dest_folder ? dest_folder->GetDisplayName() : ""), 3);
  if (!dest_folder) return;
  TMemberAction action;
  action.kind = TResolveAction::raMoveToFolder;
  action.collects_folders = true;
  action.apply = [&](IScanner& scanner, const IFileInfoPtr& member) {
    const std::string name = member->GetFullName();
    if (!scanner.MoveFile(member, dest_folder, keep_folder_structure)) return false;
    AppLog().WriteLog(Format("File %s moved to %s", name, dest_folder->GetName()), 3);
    return true;
  };
  RunAction(*this, "Failed to move selected", action, UndoRecorder(), FLastFailures, FLastOutcome,
            progress, waiter);
}

void TScanEngine::RenameSelected(const std::string& add_text, bool name_as_original,
                                 bool use_suffix, const TProgressCallback& progress,
                                 const TActionWaiter& waiter) {
  AppLog().WriteLog("Rename selected", 3);
  TMemberAction action;
  action.kind = TResolveAction::raRename;
  action.apply = [&](IScanner& scanner, const IFileInfoPtr& member) {
    const std::string name = member->GetFullName();
    const std::string new_name = NewNameOf(member, add_text, name_as_original, use_suffix);
    if (!scanner.Rename(member, new_name)) return false;
    AppLog().WriteLog(Format("File %s renamed to %s", name, new_name), 3);
    return true;
  };
  RunAction(*this, "Failed to rename selected", action, UndoRecorder(), FLastFailures, FLastOutcome,
            progress, waiter);
}

void TScanEngine::ReplaceSelected(const TProgressCallback& progress, const TActionWaiter& waiter) {
  AppLog().WriteLog("Replace selected with symbolic link", 3);
  TMemberAction action;
  action.kind = TResolveAction::raReplaceWithLink;
  action.destroys_data = true;
  action.records_content = true;
  RunAction(*this, "Failed to replace selected", action, UndoRecorder(), FLastFailures,
            FLastOutcome, progress, waiter);
}

void TScanEngine::HardLinkSelected(const TProgressCallback& progress, const TActionWaiter& waiter) {
  AppLog().WriteLog("Replace selected with hard links", 3);
  TMemberAction action;
  action.kind = TResolveAction::raReplaceWithHardLink;
  action.destroys_data = true;
  RunAction(*this, "Failed to replace selected with hard links", action, UndoRecorder(),
            FLastFailures, FLastOutcome, progress, waiter);
}

void TScanEngine::ShareSelected(const TProgressCallback& progress, const TActionWaiter& waiter) {
  AppLog().WriteLog("Share the data of selected with their kept copies", 3);
  TMemberAction action;
  action.kind = TResolveAction::raShareData;
  action.destroys_data = true;
  RunAction(*this, "Failed to share the data of selected", action, UndoRecorder(), FLastFailures,
            FLastOutcome, progress, waiter);
}

TSpaceEstimate TScanEngine::EstimateSpaceFreed(TResolveAction action) {
  IScannerPtr scanner = GetScanner();
  if (!scanner) return {};
  std::vector<IFileInfoPtr> members;
  for (const auto& member : GetFiles()) {
    if (member->IsChecked() && member->IsVisible() && !member->IsResolved()) {
      members.push_back(member);
    }
  }
  try {
    return scanner->EstimateSpaceFreed(members, action);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to estimate the space an action frees", e);
    return {};
  }
}

}  // namespace nrv
