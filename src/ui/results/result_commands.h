#pragma once
#include <QObject>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "engine/scan_records.h"

class QMenu;
class QWidget;

namespace nrv::ui {

class TnrvMainForm;
class TProcessMenu;
class TResultsMenu;
class TSelectMenu;

// The commands of step 3 on the results: the bulk selection menu, the process
// menu, the delete and undo buttons and the grid's context menu. Each checks
// that there is something to act on, asks what it needs, runs one engine
// operation with the window's progress callback, reports the files it could not
// change with the reasons and offers to retry, and refreshes the grid.
//
// While an action or an undo runs (on the engine's worker thread, this thread
// waiting and processing the window's events), the window takes no input at
// all, so that no second command can change the results under the worker.
class TResultCommands : public QObject {
  Q_OBJECT
 public:
  explicit TResultCommands(TnrvMainForm* form);
  ~TResultCommands() override;

  TSelectMenu* SelectMenu() const { return pmSelectDuplicates; }
  TProcessMenu* ProcessMenu() const { return pmProcessDuplicates; }
  TResultsMenu* ResultsMenu() const { return pmResultsList; }

  // The menus, opened just above their buttons, or at a point of the grid.
  void PopupSelectMenu();
  void PopupProcessMenu();
  void PopupResultsMenu(const QPoint& global);
  // What each menu shows and enables, run as it opens.
  void PrepareSelectMenu();
  void PrepareProcessMenu();
  void PrepareResultsMenu();

  void BulkSelect(int rule);
  void DeleteCommand();
  void LinkCommand();
  void HardLinkCommand();
  void ShareCommand();
  void MoveCommand();
  void RenameCommand();
  // The assistant: its keep-rule applied in step 3, then its action with the
  // same checks, report and retry as the commands above.
  void AssistantCommand();
  void UndoCommand();
  // tag: format = tag mod 4 (TXT, CSV, HTML, Excel), selected only = tag > 3.
  void ExportCommand(int tag);

  // The progress callback of every action: the ring in front of the grid while
  // it runs, the grid back when it is over.
  void ActionProgress(const TProgressInfo& info);
  const TProgressInfo& LastProgress() const { return FLastProgress; }
  bool IsActionRunning() const { return running_; }
  bool IsBusy() const { return busy_ > 0; }

  // The line that describes an undo entry in the undo question (translated).
  static QString UndoDescription(const TActionInfo& entry);

  // The kinds of failure report: each has its header and its reasons.
  enum class TReport { rpDelete, rpLink, rpHardLink, rpShare, rpMove, rpRename, rpUndo };
  // The report's text: the failed files (at most ten, then how many more) with
  // their reasons, and the list of common reasons (translated).
  static QString FailureReportText(TReport kind, const std::vector<TActionFailure>& failures);

 signals:
  // A command has ended (also when it was cancelled or failed).
  void CommandEnded();

 private:
  using TActionCall = std::function<void(const TProgressCallback&, const TActionWaiter&)>;

  // The busy state: the header's filter bar takes no input; the selection
  // count is shown again.
  void SetBusy(bool busy);
  // Runs one engine operation with the window blocked for input.
  void RunAction(const TActionCall& call);
  // The busy state, the preview closed, the action with Retry while files
  // failed (no retry for an undo, whose entry is used up), the grid refreshed;
  // the busy state and the preview restored whatever happens.
  void RunWithReport(TReport kind, const TActionCall& call);
  // Says in the window what the action or undo did.
  void ShowOutcome(const TActionOutcome& outcome);
  // Undoes the action journal's last action (no results of it in the window).
  void UndoFromJournal();
  // True for "Retry".
  bool ShowFailureReport(TReport kind);
  void PopupAbove(QMenu* menu, QWidget* button);
  // Asks about groups left without an unchecked copy; true to go on.
  bool ConfirmUnsafeDelete();
  // The actions once their options are known.
  void RunDelete(bool permanently);
  void RunMove(const IFolderPtr& folder, bool keep_structure);
  void RunRename(const std::string& text, bool as_original, bool suffix);
  // The three link commands (symbolic link, hard link, shared data): nothing
  // checked, the group safety check, the confirmation, the run with its report.
  void RunLinkCommand(TResolveAction action);
  // The safety warning, then the confirmation (with what the action frees, where
  // the engine can tell); true to go on.
  bool ConfirmLink(TResolveAction action);

  TnrvMainForm* form_;
  TSelectMenu* pmSelectDuplicates;
  TProcessMenu* pmProcessDuplicates;
  TResultsMenu* pmResultsList;
  TProgressInfo FLastProgress;
  bool running_ = false;
  int busy_ = 0;
  class TInputBlock* input_block_;
};

}  // namespace nrv::ui
