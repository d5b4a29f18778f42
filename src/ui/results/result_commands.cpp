/*
 * Carries out the results page's commands. It owns the three popup menus, wires their actions, and
 * runs the file actions with their questions, progress display, failure reports and outcome
 * notice. Each action command checks for a selection, asks its confirmation, then hands
 * RunWithReport a lambda that calls the engine. RunWithReport repeats RunAction, which blocks
 * input and pumps events while the engine works and feeds ActionProgress, until nothing failed or
 * the user stops retrying. It then adds up the outcomes and shows them. busy_ counts nested
 * SetBusy calls, and FLastProgress keeps the last progress report, which the retry loop and the
 * failure report read after the action.
 */
#include "ui/results/result_commands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>

#include "engine/action_journal.h"
#include "engine/action_runner.h"
#include "engine/export_data.h"
#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "scanners/file_steps.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/move_to_dialog.h"
#include "ui/dialogs/rename_dialog.h"
#include "ui/dialogs/select_custom_folder_dialog.h"
#include "ui/file_urls.h"
#include "ui/guided/assistant.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/main/popup_position.h"
#include "ui/progress_texts.h"
#include "ui/results/action_outcome_text.h"
#include "ui/results/link_action_texts.h"
#include "ui/results/result_menus.h"
#include "ui/results/results_grid.h"
#include "ui/results/step3_page.h"
#include "ui/scan/step2_page.h"
#include "ui/ui_text.h"
#include "ui/widgets/outcome_notice.h"

namespace nrv::ui {

// Swallows every input event of the application while an action runs: the
// worker changes the results, so nothing may start another command, sort,
// filter or tick a row meanwhile. Painting and timers go on.
class TInputBlock : public QObject {
 public:
  using QObject::QObject;

  // Start and Stop must come in pairs: override cursors stack, and Stop undoes Start in reverse
  // order.
  void Start() {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  void Stop() {
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
  }

 protected:
  // Returning true drops the event for every object in the application. Any type not listed, such
  // as paint, timer or window events, passes on.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

namespace {

// At most this many failures are named, in the action report and in the journal undo; the rest are
// summed up in one line.
constexpr int kListedFailures = 10;
// A path longer than this is shortened in its middle in the report.
constexpr int kListedPathLength = 60;

// The reasons lists of the failure reports, in their order.
constexpr const char* kChangedReason = " ● file changed or was removed after the scan";
constexpr const char* kPermissionsReason =
    " ● missing required permissions (access rights) for file";
constexpr const char* kLinkPermissionsReason =
    " ● missing required permissions (access rights) to create symbolic links";
constexpr const char* kLinkSupportReason =
    " ● target file system does not support symbolic links (usually a network drive)";
constexpr const char* kOtherFileSystemReason = " ● the kept copy is on another file system";
constexpr const char* kHardLinkRefusedReason =
    " ● the file system does not allow a hard link there";
constexpr const char* kCannotShareReason = " ● this file system cannot share data between files";
constexpr const char* kDiffersReason = " ● the content differs from the kept copy's";
constexpr const char* kLockedReason =
    " ● file is locked (opened) by another program (e.g. antivirus software)";
constexpr const char* kSpaceReason = " ● not enough disk space to complete the operation";
constexpr const char* kReadOnlyReason = " ● target drive is read-only";
constexpr const char* kTimeoutReason = " ● operation timeout (when moving files over network)";

// Delete and each link kind have their own likely causes. Move, rename and undo break out of the
// switch and share the common list after it.
std::vector<const char*> ReasonLines(TResultCommands::TReport kind) {
  using R = TResultCommands::TReport;
  switch (kind) {
    case R::rpDelete:
      return {kChangedReason, kPermissionsReason, kLockedReason,
              kSpaceReason,   kReadOnlyReason,    kTimeoutReason};
    case R::rpLink:
      return {kChangedReason, kPermissionsReason, kLinkPermissionsReason, kLinkSupportReason,
              kLockedReason,  kSpaceReason,       kReadOnlyReason,        kTimeoutReason};
    case R::rpHardLink:
      return {kChangedReason,     kOtherFileSystemReason, kHardLinkRefusedReason,
              kPermissionsReason, kSpaceReason,           kReadOnlyReason};
    case R::rpShare:
      return {kCannotShareReason, kOtherFileSystemReason, kDiffersReason,
              kChangedReason,     kPermissionsReason,     kReadOnlyReason};
    case R::rpMove:
    case R::rpRename:
    case R::rpUndo:
      break;
  }
  return {kPermissionsReason, kLockedReason, kSpaceReason, kReadOnlyReason, kTimeoutReason};
}

// Both %d are filled in as failed, then total. rpUndo breaks out of the switch to the "not
// restored" header after it.
const char* ReportHeader(TResultCommands::TReport kind) {
  using R = TResultCommands::TReport;
  switch (kind) {
    case R::rpDelete:
      return "%d of %d files were not deleted";
    case R::rpLink:
      return "%d of %d files were not replaced with symbolic link";
    case R::rpHardLink:
      return "%d of %d files were not replaced with hard links";
    case R::rpShare:
      return "%d of %d files do not share data with their kept copies";
    case R::rpMove:
      return "%d of %d files were not moved";
    case R::rpRename:
      return "%d of %d files were not renamed";
    case R::rpUndo:
      break;
  }
  return "%d of %d files were not restored";
}

// A path longer than 60 characters keeps (60 - 1) / 2 = 29 characters at each end around an
// ellipsis. A 100-character path therefore becomes 29 + 1 + 29 = 59 characters.
QString ShortPath(const QString& path) {
  if (path.size() <= kListedPathLength) return path;
  const qsizetype half = (kListedPathLength - 1) / 2;
  return path.left(half) + QChar(0x2026) + path.right(half);
}

// What an action did to a number of items, in the singular and the plural.
struct TCountWording {
  const char* one;
  const char* many;
};

QString Counted(const TCountWording& wording, int64_t count) {
  return TxCount(count, wording.one, wording.many);
}

// The journal's name of an action, as the undo question describes it.
TCountWording JournalActionText(const std::string& kind) {
  // The kinds are the journal's action names. Any other string, the empty one included, gets the
  // "Unknown action" wording.
  if (kind == "delete") return {"Delete %d item permanently.", "Delete %d items permanently."};
  if (kind == "trash") return {"Move %d item to the trash.", "Move %d items to the trash."};
  if (kind == "move") {
    return {"Move %d item to the specified folder.", "Move %d items to the specified folder."};
  }
  if (kind == "link") {
    return {"Replace %d item with a symbolic link.", "Replace %d items with symbolic links."};
  }
  if (kind == "hardlink") {
    return {"Replace %d item with a hard link.", "Replace %d items with hard links."};
  }
  if (kind == "share") {
    return {"Share the data of %d item with its kept copy.",
            "Share the data of %d items with their kept copies."};
  }
  if (kind == "rename") return {"Rename %d item.", "Rename %d items."};
  return {"Unknown action: %d item.", "Unknown action: %d items."};
}

// The answer is the number of the button that was pressed, counted from 1 in the order given, as
// the callers' checks on 1 show. `state` sets how the check box starts and returns how it was
// left.
int Ask(TMsgDlgType type, const std::string& header, const QString& text,
        const std::vector<std::string>& buttons, int def_btn, const std::string& check_text,
        TAppDialogCheckState& state) {
  return TAppDialog::ShowDialogEx(type, header, text.toStdString(), buttons, def_btn, check_text,
                                  state);
}

void Inform(const char* text) {
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text, {"OK"}, 1);
}

}  // namespace

// The menus are parented to the form. Each select-menu action carries its selection rule in
// data(), captured by value per action; separators carry none and are skipped.
TResultCommands::TResultCommands(TnrvMainForm* form)
    : QObject(form), form_(form), input_block_(new TInputBlock(this)) {
  setObjectName("ResultCommands");
  pmSelectDuplicates = new TSelectMenu(form);
  pmProcessDuplicates = new TProcessMenu(form);
  pmResultsList = new TResultsMenu(form);

  connect(pmSelectDuplicates, &QMenu::aboutToShow, this, &TResultCommands::PrepareSelectMenu);
  connect(pmProcessDuplicates, &QMenu::aboutToShow, this, &TResultCommands::PrepareProcessMenu);
  connect(pmResultsList, &QMenu::aboutToShow, this, &TResultCommands::PrepareResultsMenu);
  for (QAction* a : pmSelectDuplicates->actions()) {
    if (a->isSeparator()) continue;
    connect(a, &QAction::triggered, this, [this, rule = a->data().toInt()] { BulkSelect(rule); });
  }

  TProcessMenu* p = pmProcessDuplicates;
  connect(p->miProcessMoveToFolder, &QAction::triggered, this, &TResultCommands::MoveCommand);
  connect(p->miProcessLink, &QAction::triggered, this, &TResultCommands::LinkCommand);
  connect(p->miProcessHardLink, &QAction::triggered, this, &TResultCommands::HardLinkCommand);
  connect(p->miProcessShareData, &QAction::triggered, this, &TResultCommands::ShareCommand);
  connect(p->miProcessRename, &QAction::triggered, this, &TResultCommands::RenameCommand);
  connect(p->miProcessDelete, &QAction::triggered, this, &TResultCommands::DeleteCommand);
  // Both export submenus send the action's data as a tag, which ExportCommand splits into format
  // and scope.
  for (QMenu* sub : {p->miProcessExportAll, p->miProcessExportSelected}) {
    for (QAction* a : sub->actions()) {
      connect(a, &QAction::triggered, this,
              [this, tag = a->data().toInt()] { ExportCommand(tag); });
    }
  }
  connect(p->miProcessClear, &QAction::triggered, this, [] { ScanEngine().ClearResults(); });
  connect(p->miProcessClearResolved, &QAction::triggered, this,
          [] { ScanEngine().RemoveResolved(); });

  // Each context-menu command acts on the focused row, which the menu made the
  // engine's current item as it opened.
  TResultsMenu* r = pmResultsList;
  // The wrapper first syncs the form's focused row into the engine, so each engine call acts on
  // the row the menu was opened for.
  auto on_current = [this](auto call) {
    return [this, call] {
      form_->SyncCurrentItem();
      call(ScanEngine());
    };
  };
  connect(r->miResultsFileProperties, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ShowProperties(nullptr); }));
  connect(r->miResultsOpen, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ShowFile(nullptr); }));
  connect(r->miResultsOpenWith, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ShowFileWith(nullptr); }));
  connect(r->miResultsOpenFolder, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ShowFileLocation(nullptr); }));
  connect(r->miResultsOpenRecycleBin, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ShowTrashFolder(nullptr); }));
  connect(r->miResultsRemoveThisFolder, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.RemoveFolderFromResults(nullptr, false); }));
  connect(r->miResultsRemoveThisFolderAndSubfolders, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.RemoveFolderFromResults(nullptr, true); }));
  connect(r->miResultsRemoveThisFileType, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.RemoveFileTypeFromResults(nullptr); }));
  connect(r->miResultsRemoveResolved, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.RemoveResolved(); }));
  connect(r->miResultsClear, &QAction::triggered, this,
          on_current([](TScanEngine& e) { e.ClearResults(); }));
}

TResultCommands::~TResultCommands() = default;

// --- menus ---

void TResultCommands::PopupAbove(QMenu* menu, QWidget* button) {
  // The buttons sit at the bottom right: the menu ends at the button's right
  // edge and opens above it unless there is room below.
  PopupAtButton(menu, button, true);
}

// The menu is prepared before PopupAtButton places it, so its hidden items are already settled and
// do not count toward its size.
void TResultCommands::PopupSelectMenu() {
  PrepareSelectMenu();
  PopupAbove(pmSelectDuplicates, form_->BottomBand()->findChild<QWidget*>("btnSelect"));
}

void TResultCommands::PopupProcessMenu() {
  PrepareProcessMenu();
  PopupAbove(pmProcessDuplicates, form_->BottomBand()->findChild<QWidget*>("btnProcess"));
}

void TResultCommands::PopupResultsMenu(const QPoint& global) {
  pmResultsList->popup(global);
}

// Each Prepare method shows only the items the current scanner supports. Any exception is logged,
// and the menu still opens with whatever was already set.
void TResultCommands::PrepareSelectMenu() {
  try {
    TranslateMenuItems(pmSelectDuplicates);
    TScanEngine& engine = ScanEngine();
    const TScannerFeatures f = engine.GetSupportedFeatures();
    TSelectMenu* m = pmSelectDuplicates;
    m->miBulkSelAllOnDrive->setVisible(f.Contains(TScannerFeature::sfLocalFileSystem));
    m->miBulkKeepFileTypeInGroup->setVisible(f.Contains(TScannerFeature::sfFileMask));
    m->miBulkKeepOriginalNamesInGroup->setVisible(f.Contains(TScannerFeature::sfLocalFileSystem));
    m->miBulkSelectAllOriginals->setVisible(engine.CurrentScanMode() != 5);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Error in pmSelectDuplicatesPopup", e);
  }
}

void TResultCommands::PrepareProcessMenu() {
  try {
    TranslateMenuItems(pmProcessDuplicates);
    TScanEngine& engine = ScanEngine();
    TProcessMenu* m = pmProcessDuplicates;
    m->miProcessMoveToFolder->setVisible(engine.SupportsMove());
    m->miProcessRename->setVisible(engine.SupportsRename());
    m->miProcessLink->setVisible(engine.SupportsLink());
    m->miProcessHardLink->setVisible(engine.SupportsHardLink());
    m->miProcessShareData->setVisible(engine.SupportsShareData());
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Error in pmProcessDuplicatesPopup", e);
  }
}

void TResultCommands::PrepareResultsMenu() {
  try {
    TranslateMenuItems(pmResultsList);
    TScanEngine& engine = ScanEngine();
    // The focused row is synced only when there are results. Row commands are enabled only when a
    // current item then exists.
    const bool results = !form_->IsResultEmpty();
    if (results) form_->SyncCurrentItem();
    const bool current = results && engine.GetCurrentItem() != nullptr;
    const TScannerFeatures f = engine.GetSupportedFeatures();
    TResultsMenu* m = pmResultsList;
    auto set = [](QAction* a, bool visible, bool enabled) {
      a->setVisible(visible);
      a->setEnabled(enabled);
    };
    using F = TScannerFeature;
    set(m->miResultsFileProperties, f.Contains(F::sfViewFileProperties), current);
    set(m->miResultsOpen, f.Contains(F::sfViewFile), current);
    set(m->miResultsOpenWith, f.Contains(F::sfViewFileWith), current);
    set(m->miResultsOpenFolder, f.Contains(F::sfViewFileLocation), current);
    set(m->miResultsOpenRecycleBin, f.Contains(F::sfViewTrash), f.Contains(F::sfViewTrash));
    // The divider is disabled so it can never be triggered.
    m->miResultsDivider->setEnabled(false);
    set(m->miResultsRemoveThisFolder, true, current);
    set(m->miResultsRemoveThisFolderAndSubfolders, true, current);
    set(m->miResultsRemoveThisFileType, f.Contains(F::sfFileMask), current);
    set(m->miResultsRemoveResolved, true, results);
    set(m->miResultsClear, true, results);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Error in pmResultsListPopup", e);
  }
}

// --- selection ---

void TResultCommands::BulkSelect(int rule) {
  try {
    form_->SyncCurrentItem();
    std::pair<std::string, std::string> param;
    // Rule 14 first asks for a folder. It goes to the engine as the folder plus "True" or "False"
    // for subfolders, and cancelling the dialog selects nothing. Other rules get an empty pair.
    if (rule == 14) {
      TfmSelectCustomFolder dialog(form_);
      dialog.InitFolderList(ScanEngine().GetFoundPaths());
      if (dialog.exec() != QDialog::Accepted) return;
      param = {dialog.SelectedFolder(), dialog.IncludeSubfolder() ? "True" : "False"};
    }
    ScanEngine().AutoSelect(rule, param);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Duplicate auto-selection failed", e);
  }
}

// --- the actions ---

void TResultCommands::SetBusy(bool busy) {
  // busy_ counts nested calls, so true, true, false still leaves the page busy at 1. The clamp
  // keeps an unmatched false from driving it below zero.
  busy_ = std::max(0, busy_ + (busy ? 1 : -1));
  form_->Step3Page()->SetBusy(busy_ > 0);
  form_->UpdateSelectionStatus();
}

// The waiter pumps events for up to 50 ms each time the engine waits, so the window repaints and
// shows progress while TInputBlock drops the user's input. Exceptions are logged, and input is
// always unblocked afterwards.
void TResultCommands::RunAction(const TActionCall& call) {
  running_ = true;
  input_block_->Start();
  FLastProgress = {};
  const TActionWaiter waiter{[] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }};
  try {
    call([this](const TProgressInfo& info) { ActionProgress(info); }, waiter);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to run the action", e);
  }
  input_block_->Stop();
  running_ = false;
  // The final report brings the grid back; should it not have come, it comes here.
  if (form_->Step3Page()->ShowsActionProgress()) {
    ActionProgress({FLastProgress.TotalItems, FLastProgress.TotalItems, FLastProgress.Failed});
  }
}

// There are three cases. Current at or past TotalItems ends the progress; Current 0 moves step 2's
// progress block into step 3; anything else sets the pie, for example 25 of 200 gives 12.5. A
// TotalItems of 0 takes the first branch, so the division is never reached with zero.
void TResultCommands::ActionProgress(const TProgressInfo& info) {
  FLastProgress = info;
  TStep2Page* step2 = form_->Step2Page();
  TStep3Page* step3 = form_->Step3Page();
  if (info.Current >= info.TotalItems) {
    step2->ReturnProgressBlock();
    step3->EndActionProgress();
    form_->SetPreviewVisible(AppSettings().EnablePreview());
  } else if (info.Current == 0) {
    form_->SetPreviewVisible(false);
    step2->SetStage("PROCESSING");
    step2->SetRemaining({});
    step3->ShowActionProgress(step2->ProgressBlock());
    form_->SetPieProgress(0);
  } else {
    form_->SetPieProgress(static_cast<float>(info.Current) * 100.0f /
                          static_cast<float>(info.TotalItems));
  }
}

// The preview setting is read once, before the action, and restored from that value afterwards.
void TResultCommands::RunWithReport(TReport kind, const TActionCall& call) {
  const bool preview = AppSettings().EnablePreview();
  SetBusy(true);
  form_->SetPreviewVisible(false);
  form_->OutcomeNotice()->Clear();
  // A retry takes the files left the time before: what was done adds up, what
  // failed is what the last try left.
  TActionOutcome total;
  try {
    for (;;) {
      RunAction(call);
      const TActionOutcome& last = ScanEngine().GetLastActionOutcome();
      total.Action = last.Action;
      total.Undo = last.Undo;
      // Done and Bytes add up across tries, while Failed is replaced. For example, a first try
      // with 12 done and 2 failed, then a retry with 1 done and 1 failed, gives 13 done and 1
      // failed.
      total.Done += last.Done;
      total.Bytes += last.Bytes;
      total.Failed = last.Failed;
      form_->UpdateSelectionStatus();
      if (FLastProgress.Failed == 0) break;
      // The failure report returns true only for Retry. An undo never retries, even though its
      // report has just the OK button.
      if (!ShowFailureReport(kind) || kind == TReport::rpUndo) break;
    }
    // Actions send no message of their own: the resolved rows are drawn anew.
    form_->Step3Page()->UpdateGrid();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to run the action", e);
  }
  // The outcome is shown even after an exception, with whatever was added up so far, and the busy
  // count is always released.
  ShowOutcome(total);
  form_->SetPreviewVisible(preview);
  SetBusy(false);
}

void TResultCommands::ShowOutcome(const TActionOutcome& outcome) {
  // The message wording is used when the scanner does not work on the local file system.
  const bool messages =
      !ScanEngine().GetSupportedFeatures().Contains(TScannerFeature::sfLocalFileSystem);
  form_->OutcomeNotice()->ShowOutcome(ActionOutcomeText(outcome, messages), outcome.Failed > 0);
}

QString TResultCommands::FailureReportText(TReport kind,
                                           const std::vector<TActionFailure>& failures) {
  QString text;
  const size_t listed = std::min(failures.size(), static_cast<size_t>(kListedFailures));
  for (size_t i = 0; i < listed; ++i) {
    const TActionFailure& f = failures[i];
    // A failure with no item is still listed, with an empty name.
    const QString name = f.item ? ShortPath(PathText(f.item->GetDisplayName())) : QString();
    text += QString::fromUtf8("• ") + name + " — " +
            QString::fromStdString(TranslateReason(f.reason)) + "\n";
  }
  if (failures.size() > listed) {
    text += FillCounts(Tx("…and %d more"), {static_cast<int64_t>(failures.size() - listed)}) + "\n";
  }
  // The blank line between the list and the common reasons appears only when something was listed.
  if (!text.isEmpty()) text += "\n";
  text += Tx("The most common reasons are: ");
  for (const char* line : ReasonLines(kind)) text += "\n" + Tx(line);
  return text;
}

bool TResultCommands::ShowFailureReport(TReport kind) {
  const std::vector<TActionFailure>& failures = ScanEngine().GetLastActionFailures();
  const QString header =
      FillCounts(Tx(ReportHeader(kind)), {FLastProgress.Failed, FLastProgress.TotalItems});
  // The longest reason, with room to spare, sets the report's width.
  const std::vector<const char*> reasons = ReasonLines(kind);
  // The longest untranslated reason is measured in characters. Its translation, padded with 50
  // spaces, is passed as the check box text while the state is dcsHidden, so it only sets the
  // width.
  const char* longest = *std::max_element(reasons.begin(), reasons.end(), [](auto a, auto b) {
    return QString::fromUtf8(a).size() < QString::fromUtf8(b).size();
  });
  const std::string width_text = Tx(longest).toStdString() + std::string(50, ' ');
  TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
  // An undo gets only OK, which is also the default; other actions get Retry and Abort, with Abort
  // as the default.
  const std::vector<std::string> buttons = kind == TReport::rpUndo
                                               ? std::vector<std::string>{"OK"}
                                               : std::vector<std::string>{"Retry", "Abort"};
  const int answer =
      Ask(TMsgDlgType::mtWarning, header.toStdString(), FailureReportText(kind, failures), buttons,
          kind == TReport::rpUndo ? 1 : 2, width_text, state);
  return kind != TReport::rpUndo && answer == 1;
}

// The question is skipped when the safety lock is off or the engine finds every group keeping an
// unchecked item. Otherwise `first` is the first such group's number and `total` the number of
// such groups. With total 3 the text reads "group #first (and in 2 more groups)".
bool TResultCommands::ConfirmUnsafeDelete() {
  TAppSettings& settings = AppSettings();
  if (settings.DisableSafetyLock()) return true;
  int32_t first = 0;
  int32_t total = 0;
  if (ScanEngine().CheckSafeGroupSelection(first, total)) return true;
  QString text =
      total == 1 ? FillCounts(Tx("ALL items in group #%d are either selected for deletion or have "
                                 "already been deleted."),
                              {first})
                 : TxCount(total - 1,
                           "ALL items in group #%d (and in %d more group) are either selected for "
                           "deletion or have already been deleted.",
                           "ALL items in group #%d (and in %d more groups) are either selected for "
                           "deletion or have already been deleted.",
                           {first, total - 1});
  text += "\n\n" +
          Tx("At least ONE item in each group should remain unselected as it is considered to "
             "be the \"original\" item.") +
          " " + Tx("Otherwise, all items, including the original, will be deleted.");
  TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
  const int answer = Ask(TMsgDlgType::mtWarning, "Are You sure you want to continue?", text,
                         {"Continue", "Cancel"}, 2,
                         "Disable protection of the original files (You can enable it in the "
                         "Settings on the General tab)",
                         state);
  // The box counts whatever button closed the question.
  settings.SetDisableSafetyLock(state == TAppDialogCheckState::dcsChecked);
  return answer == 1;
}

void TResultCommands::DeleteCommand() {
  // The guard is built before the try, so its destructor emits CommandEnded on every return and
  // after a caught exception.
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    TScanEngine& engine = ScanEngine();
    if (!engine.HasSelectedItems()) {
      Inform("No items selected. Nothing to delete.");
      return;
    }
    // The safety question comes before the delete dialog. A cdrDelete answer deletes permanently,
    // and any other answer that is not cancel does not.
    if (!ConfirmUnsafeDelete()) return;
    // Dimmed while it is open, as every modal window (the application sees to it).
    const TConfirmDeleteResult answer = TfmDeleteSelected::ConfirmDelete(form_);
    if (answer == TConfirmDeleteResult::cdrCancel) return;
    RunDelete(answer == TConfirmDeleteResult::cdrDelete);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to delete selected", e);
  }
}

void TResultCommands::RunDelete(bool permanently) {
  RunWithReport(TReport::rpDelete,
                [permanently](const TProgressCallback& p, const TActionWaiter& w) {
                  ScanEngine().DeleteSelected(permanently, p, w);
                });
}

void TResultCommands::RunMove(const IFolderPtr& folder, bool keep_structure) {
  RunWithReport(TReport::rpMove,
                [folder, keep_structure](const TProgressCallback& p, const TActionWaiter& w) {
                  ScanEngine().MoveSelected(folder, keep_structure, p, w);
                });
}

void TResultCommands::RunRename(const std::string& text, bool as_original, bool suffix) {
  // Capturing by reference holds because RunWithReport runs the call to its end before RunRename
  // returns.
  RunWithReport(TReport::rpRename, [&](const TProgressCallback& p, const TActionWaiter& w) {
    ScanEngine().RenameSelected(text, as_original, suffix, p, w);
  });
}

bool TResultCommands::ConfirmLink(TResolveAction action) {
  const TLinkActionTexts& texts = LinkActionTexts(action);
  int32_t first = 0;
  int32_t total = 0;
  TAppSettings& settings = AppSettings();
  // When a group would lose every copy, the user is warned first. Cancel ends the command; for the
  // symbolic link, Continue goes straight to the action.
  if (!ScanEngine().CheckSafeGroupSelection(first, total)) {
    QString text =
        total == 1
            ? FillCounts(Tx("ALL items in group #%d are either selected for replacement or have "
                            "been deleted."),
                         {first})
            : TxCount(total - 1,
                      "ALL items in group #%d (and in %d more group) are either selected for "
                      "replacement or have been deleted.",
                      "ALL items in group #%d (and in %d more groups) are either selected for "
                      "replacement or have been deleted.",
                      {first, total - 1});
    text += "\n\n" +
            Tx("At least ONE item in each group should remain unselected as it is considered to "
               "be the \"original\" item.") +
            " " + Tx(texts.impossible_without_kept_copy);
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    if (Ask(TMsgDlgType::mtWarning, "", text, {"Continue", "Cancel"}, 2, "", state) != 1) {
      return false;
    }
    // The warning was the symbolic link's only question; the other two still
    // tell what they free (the groups without a kept copy count as not
    // possible there).
    if (!texts.estimates_space) return true;
  }
  // The confirmation, and with it the space figure, follow the one setting of
  // the three link actions: whoever switched it off asked to be asked nothing.
  if (!settings.ConfirmReplace()) return true;
  QString text;
  if (texts.estimates_space) {
    // Each checked file is opened once: quick enough to wait for here.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TSpaceEstimate estimate;
    try {
      estimate = ScanEngine().EstimateSpaceFreed(action);
    } catch (const std::exception& e) {
      AppLog().WriteLogException("Failed to estimate the space an action frees", e);
    }
    QApplication::restoreOverrideCursor();
    text = SpaceEstimateText(action, estimate);
  } else {
    text = Tx("You will be able to undo this action until you do the next scan.");
  }
  TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
  const int answer =
      Ask(TMsgDlgType::mtConfirmation, texts.confirm_header, text, {"Yes", "No"}, 1, "", state);
  // Ticking the box turns ConfirmReplace off for all three link actions; leaving it unticked turns
  // it back on.
  settings.SetConfirmReplace(state != TAppDialogCheckState::dcsChecked);
  return answer == 1;
}

void TResultCommands::RunLinkCommand(TResolveAction action) {
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    if (!ScanEngine().HasSelectedItems()) {
      Inform(LinkActionTexts(action).nothing_selected);
      return;
    }
    if (!ConfirmLink(action)) return;
    // Each action gets its own report kind, so the failure report lists its own reasons. Any
    // action not listed is run as a symbolic link.
    switch (action) {
      case TResolveAction::raReplaceWithHardLink:
        RunWithReport(TReport::rpHardLink, [](const TProgressCallback& p, const TActionWaiter& w) {
          ScanEngine().HardLinkSelected(p, w);
        });
        break;
      case TResolveAction::raShareData:
        RunWithReport(TReport::rpShare, [](const TProgressCallback& p, const TActionWaiter& w) {
          ScanEngine().ShareSelected(p, w);
        });
        break;
      default:
        RunWithReport(TReport::rpLink, [](const TProgressCallback& p, const TActionWaiter& w) {
          ScanEngine().ReplaceSelected(p, w);
        });
        break;
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to replace selected", e);
  }
}

void TResultCommands::LinkCommand() {
  RunLinkCommand(TResolveAction::raReplaceWithLink);
}

void TResultCommands::HardLinkCommand() {
  RunLinkCommand(TResolveAction::raReplaceWithHardLink);
}

void TResultCommands::ShareCommand() {
  RunLinkCommand(TResolveAction::raShareData);
}

void TResultCommands::MoveCommand() {
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    if (!ScanEngine().HasSelectedItems()) {
      Inform("No items selected. Nothing to move.");
      return;
    }
    const IFolderPtr folder = TfmMoveTo::GetDestinationFolder(form_);
    // A null folder means the destination dialog was cancelled.
    if (!folder) return;
    RunMove(folder, AppSettings().KeepFolderStructure());
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to move selected", e);
  }
}

void TResultCommands::RenameCommand() {
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    if (!ScanEngine().HasSelectedItems()) {
      Inform("No items selected. Nothing to rename.");
      return;
    }
    std::string text;
    bool as_original = false;
    bool suffix = false;
    {
      // The dialog is scoped so it is destroyed before the action runs; only its values are kept.
      TfmRename dialog(form_);
      if (dialog.exec() != QDialog::Accepted) return;
      text = dialog.edTextToAdd->text().toStdString();
      as_original = dialog.chkUseOriginalName->isChecked();
      suffix = dialog.rbSuffix->isChecked();
    }
    RunRename(text, as_original, suffix);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to rename selected", e);
  }
}

void TResultCommands::AssistantCommand() {
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    // The assistant moves to step 3, applies its selection rule through BulkSelect, then resolves.
    // A folder name the engine cannot find moves nothing and says nothing. Its delete runs with
    // the assistant's own Permanently choice, without the delete dialog.
    const std::optional<TAssistantChoice> choice = TfmAssistant::ShowAssistant(form_);
    if (!choice) return;
    form_->SetCurrentStep(3);
    BulkSelect(choice->SelectMethod);
    TScanEngine& engine = ScanEngine();
    switch (choice->ResolveMethod) {
      case TResolveMethod::rmMoveDuplicates: {
        if (!engine.HasSelectedItems()) return Inform("No items selected. Nothing to move.");
        const IFolderPtr folder = engine.GetFolderByName(choice->Folder);
        if (folder) RunMove(folder, choice->KeepFolderStructure);
        break;
      }
      case TResolveMethod::rmRenameDuplicates:
        if (!engine.HasSelectedItems()) return Inform("No items selected. Nothing to rename.");
        RunRename(choice->AddText, choice->NameAsOriginal, choice->UseSuffix);
        break;
      case TResolveMethod::rmDeleteDuplicates:
        if (!engine.HasSelectedItems()) return Inform("No items selected. Nothing to delete.");
        // The rule "keep the original" may leave a group without an unchecked
        // copy (one whose every file is an original): the same safety check
        // as the delete button stands before anything is removed.
        if (!ConfirmUnsafeDelete()) return;
        RunDelete(choice->Permanently);
        break;
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("The assistant's action failed", e);
  }
}

QString TResultCommands::UndoDescription(const TActionInfo& entry) {
  // The count is the number of items the entry processed. Clear results uses no count, and an
  // action outside the switch falls to the "Unknown action" wording.
  const int64_t n = static_cast<int64_t>(entry.ItemsProcessed.size());
  using A = TResolveAction;
  switch (entry.ResolveAction) {
    case A::raDeletePermanently:
      return Counted(JournalActionText("delete"), n);
    case A::raMoveToTrash:
      return Counted(JournalActionText("trash"), n);
    case A::raRemoveResolved:
      return TxCount(n, "Remove %d resolved item from results.",
                     "Remove %d resolved items from results.");
    case A::raClearResults:
      return Tx("Clear results.");
    case A::raMoveToFolder:
      return Counted(JournalActionText("move"), n);
    case A::raReplaceWithLink:
      return Counted(JournalActionText("link"), n);
    case A::raReplaceWithHardLink:
      return Counted(JournalActionText("hardlink"), n);
    case A::raShareData:
      return Counted(JournalActionText("share"), n);
    case A::raRename:
      return Counted(JournalActionText("rename"), n);
    case A::raRemoveByFileType:
    case A::raRemoveByFolder:
      return TxCount(n, "Remove %d item from results.", "Remove %d items from results.");
  }
  return Counted(JournalActionText(""), n);
}

void TResultCommands::UndoCommand() {
  struct TEnd {
    TResultCommands* c;
    ~TEnd() { emit c->CommandEnded(); }
  } end{this};
  try {
    TScanEngine& engine = ScanEngine();
    if (engine.GetUndoStack().empty()) {
      // No action of this session to take back: the journal's last action, of an
      // earlier session or of the command line, can still be undone.
      UndoFromJournal();
      return;
    }
    // Only the newest entry, back() of the undo stack, is described and undone.
    const QString text = Tx("You are about to undo the following action:") + "\n\n - " +
                         UndoDescription(engine.GetUndoStack().back()) + "\n\n" +
                         Tx("Do you want to proceed?");
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    if (Ask(TMsgDlgType::mtConfirmation, "", text, {"Continue", "Cancel"}, 1, "", state) != 1) {
      return;
    }
    // rpUndo gives a report with only OK, so an undo is never retried.
    RunWithReport(TReport::rpUndo, [](const TProgressCallback& p, const TActionWaiter& w) {
      ScanEngine().UndoLastAction(p, w);
    });
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to undo last action", e);
  }
}

void TResultCommands::UndoFromJournal() {
  TActionJournal& journal = ActionJournal();
  const auto last = journal.LastUndoable();
  if (!last) {
    Inform("There is nothing to undo at the moment.");
    return;
  }
  // The question gives the journal entry's kind, its done_steps as the count, and its start time
  // in the locale's short date-time format.
  const QString when = QDateTime::fromSecsSinceEpoch(last->started)
                           .toString(QLocale().dateTimeFormat(QLocale::ShortFormat));
  const QString text = Tx("You are about to undo the following action:") + "\n\n - " +
                       Counted(JournalActionText(last->kind), last->done_steps) + " (" + when +
                       ")\n\n" + Tx("Do you want to proceed?");
  TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
  if (Ask(TMsgDlgType::mtConfirmation, "", text, {"Continue", "Cancel"}, 1, "", state) != 1) return;
  std::vector<TStepReport> reports;
  SetBusy(true);
  try {
    // done_steps is passed as the worker's total; the waiter keeps the window painting while the
    // journal undo runs.
    RunOnWorker(last->done_steps, nullptr, TActionWaiter{[] { QApplication::processEvents(); }},
                [&](TActionProgress&) { reports = UndoJournalAction(journal, last->id, false); });
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to undo last action", e);
  }
  SetBusy(false);
  QString failed;
  int restored = 0, not_restored = 0;
  // Each step report counts as restored or not restored. Only the first kListedFailures failures
  // are named, and the header still gives the full count.
  for (const TStepReport& r : reports) {
    if (r.ok) {
      ++restored;
      continue;
    }
    if (++not_restored <= kListedFailures) {
      failed += QString::fromUtf8("• ") + ShortPath(PathText(r.step.Path())) + " — " +
                QString::fromStdString(r.text) + "\n";
    }
  }
  // A share's undo restores nothing on disk: the outcome says so, not "restored".
  const TResolveAction undone =
      last->kind == "share" ? TResolveAction::raShareData : TResolveAction::raMoveToTrash;
  ShowOutcome(TActionOutcome{undone, true, restored, not_restored, 0});
  // The warning reuses the hidden check box state, so it shows only the OK button and the list.
  if (not_restored > 0) {
    Ask(TMsgDlgType::mtWarning,
        FillCounts(Tx("%d of %d files were not restored"),
                   {not_restored, static_cast<int64_t>(reports.size())})
            .toStdString(),
        failed, {"OK"}, 1, "", state);
  }
}

// --- export ---

void TResultCommands::ExportCommand(int tag) {
  // The tag holds both choices. For example, tag 5 gives format 5 % 4 = 1 for the checked items
  // only, and tag 2 gives format 2 for all results.
  const auto format = static_cast<TExportFormat>(tag % 4);
  const bool selected_only = tag > 3;
  TScanEngine& engine = ScanEngine();
  if (selected_only && !engine.HasSelectedItems()) {
    Inform(kNothingToExportText);
    return;
  }
  const QString proposed = QDir::home().filePath(
      QString::fromStdString(ProposedExportFileName(format, TDateTime::Now())));
  const QString filter = QString::fromStdString(ExportFilter(format)).section('|', 0, 0);
  // The proposed name is the format's dated file name in the home folder. Only the first part of
  // the format's filter, before '|', is offered.
  QString chosen =
      QFileDialog::getSaveFileName(form_, Tx("Export ..."), proposed, Tx(filter.toStdString()));
  if (chosen.isEmpty()) return;
  const QString ext = "." + QString::fromStdString(ExportExtension(format));
  // A chosen name lacking the format's extension, compared without regard to case, gets it
  // appended; a name that already ends with it is kept.
  if (!chosen.endsWith(ext, Qt::CaseInsensitive)) chosen += ext;
  const std::string file = PathFromText(chosen);
  std::string why;
  // A written report is opened at once. The engine may still find nothing checked at this point,
  // and a failure shows the file name and the reason the engine gave.
  switch (ExportResults(engine, format, selected_only, file, &why)) {
    case TExportOutcome::eoWritten:
      platform::OpenFile(file);
      break;
    case TExportOutcome::eoNothingSelected:
      Inform(kNothingToExportText);
      break;
    case TExportOutcome::eoFailed:
      // The log has it too; a report that silently is not there helps nobody.
      TAppDialog::ShowMsgDialog(TMsgDlgType::mtError,
                                (Tx("The report could not be written:") + " " + chosen + "\n" +
                                 QString::fromStdString(why))
                                    .toStdString(),
                                {"OK"}, 1);
      break;
  }
}

}  // namespace nrv::ui
