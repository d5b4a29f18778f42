#include "ui/main/main_form.h"
#include "ui/guided/wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "engine/action_journal.h"
#include "engine/messages.h"
#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/product_info.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/secondary_windows.h"
#include "ui/file_urls.h"
#include "ui/guided/guide_opener.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/options_menu.h"
#include "ui/main/popup_position.h"
#include "ui/main/saved_scan_commands.h"
#include "ui/main/window_geometry.h"
#include "ui/progress_texts.h"
#include "ui/results/result_commands.h"
#include "ui/results/results_grid.h"
#include "ui/results/step3_page.h"
#include "ui/scan/step2_page.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/setup/step1_page.h"
#include "ui/ui_text.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/fade_rect.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/outcome_notice.h"
#include "ui/widgets/round_button.h"

namespace nrv::ui {

// Lets queued calls from other threads find out, on the window's thread,
// whether the window still exists. Only the window's thread reads or writes it.
struct TnrvMainForm::TGuard {
  TnrvMainForm* form = nullptr;
};

namespace {

// Small enough for a 1366 x 768 screen at 125 % or a 1920 x 1080 screen at
// 200 % (960 x 540 logical, less a panel and the title bar); wide enough for
// the header of step 2 in German, the longest of the header rows.
constexpr int kMinWidth = 840;
constexpr int kMinHeight = 440;
constexpr const char* kWindowSizeKey = "WindowSize";

bool OnMainThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

TnrvMainForm::TnrvMainForm(QWidget* parent)
    : QMainWindow(parent), guard_(std::make_shared<TGuard>()) {
  guard_->form = this;
  setObjectName("nrvMainForm");
  AppLog().WriteLog(TitleLine(), 3);

  auto* central = new QWidget(this);
  central->setObjectName("rectMain");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new THeaderBand(central);
  tcMain = new QStackedWidget(central);
  tcMain->setObjectName("tcMain");
  step1_ = new TStep1Page;
  step2_ = new TStep2Page;
  step3_ = new TStep3Page;
  const char* pageNames[] = {"tiStep1", "tiStep2", "tiStep3"};
  QWidget* pages[] = {step1_, step2_, step3_};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new QWidget;
    tab->setObjectName(pageNames[i]);
    auto* fill = new QVBoxLayout(tab);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pages[i]);
    tcMain->addWidget(tab);
  }
  bottom_ = new TBottomBand(central);
  notice_ = new TOutcomeNotice(central);
  column->addWidget(header_);
  column->addWidget(tcMain, 1);
  column->addWidget(notice_);
  column->addWidget(bottom_);
  setCentralWidget(central);
  header_->Step1Controls()->layout()->addWidget(step1_->ScanModeButton());

  pmHelp = new TOptionsMenu(this);
  balloon_ = new TBalloonHint(this);
  FadeRect = new TFadeRect(this);
  commands_ = new TResultCommands(this);
  saved_scans_ = new TSavedScanCommands(this);

  connect(header_, &THeaderBand::StepClicked, this, &TnrvMainForm::OnStepClicked);
  connect(header_->RescanButton(), &QPushButton::clicked, this, [this] { RunScan(); });
  connect(header_->OptionsButton(), &TRoundButton::clicked, this, &TnrvMainForm::OnOptionsClicked);
  connect(bottom_, &TBottomBand::StartClicked, this, &TnrvMainForm::OnStartClicked);
  connect(step3_, &TStep3Page::ChecksEdited, this, &TnrvMainForm::UpdateSelectionStatus);
  connect(bottom_, &TBottomBand::SelectClicked, commands_, &TResultCommands::PopupSelectMenu);
  connect(bottom_, &TBottomBand::ProcessClicked, commands_, &TResultCommands::PopupProcessMenu);
  connect(bottom_, &TBottomBand::TrashClicked, commands_, &TResultCommands::DeleteCommand);
  connect(bottom_, &TBottomBand::UndoClicked, commands_, &TResultCommands::UndoCommand);
  step3_->Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(step3_->Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    commands_->PopupResultsMenu(step3_->Grid()->viewport()->mapToGlobal(pos));
  });
  connect(commands_, &TResultCommands::CommandEnded, this, [this] {
    if (close_after_command_)
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  });
  connect(step2_, &TStep2Page::AssistantClicked, commands_, &TResultCommands::AssistantCommand);
  connect(step2_, &TStep2Page::RemoveAllNowClicked, this, &TnrvMainForm::RemoveAllNow);
  connect(step2_, &TStep2Page::SaveScanClicked, saved_scans_, &TSavedScanCommands::SaveScanCommand);
  connect(header_->ImportButton(), &QPushButton::clicked, this,
          [this] { saved_scans_->PopupImportMenu(header_->ImportButton()); });
  connect(step1_->ImportIcon(), &QToolButton::clicked, this,
          [this] { saved_scans_->PopupImportMenu(step1_->ImportIcon()); });
  connect(step1_->LoadProfileIcon(), &QToolButton::clicked, saved_scans_,
          &TSavedScanCommands::LoadProfileCommand);
  connect(step1_->SaveProfileIcon(), &QToolButton::clicked, saved_scans_,
          &TSavedScanCommands::SaveProfileCommand);
  connect(pmHelp, &QMenu::aboutToShow, this, &TnrvMainForm::PreparePmHelp);
  connect(pmHelp->miUndoLastAction, &QAction::triggered, commands_, &TResultCommands::UndoCommand);
  connect(pmHelp->miHelpSettings, &QAction::triggered, this, [this] {
    // Dimmed while open, as every modal window (the application sees to it).
    ShowSettings();
    ScanEngine().UpdateScanSettings(step1_->ScanSettings());
  });
  connect(pmHelp->miAppUpdate, &QAction::triggered, this, [] { CheckForUpdates(true); });
  connect(pmHelp->miHelpAbout, &QAction::triggered, this, [] { ShowAbout(); });
  connect(pmHelp->miHelpAssistant, &QAction::triggered, commands_,
          &TResultCommands::AssistantCommand);
  connect(pmHelp->miHelpWizard, &QAction::triggered, this, &TnrvMainForm::RunWizard);
  connect(pmHelp->miHelpTips, &QAction::triggered, this,
          [] { AppSettings().SetShowTips(!AppSettings().ShowTips()); });
  connect(pmHelp->miOnlineHelp, &QAction::triggered, this, [] { OpenGuide(TGuidePage::gpFull); });
  connect(pmHelp->miHelpGuide, &QAction::triggered, this,
          [] { OpenGuide(TGuidePage::gpQuickStart); });

  for (QWidget* w : {static_cast<QWidget*>(header_->OptionsButton()),
                     static_cast<QWidget*>(bottom_->StartButton()),
                     static_cast<QWidget*>(step1_->IncludeMasksButton()),
                     static_cast<QWidget*>(step1_->IncludeMasksEdit()),
                     static_cast<QWidget*>(step1_->ExcludeArea())}) {
    w->installEventFilter(this);
  }

  StartupTimer.setSingleShot(true);
  StartupTimer.setInterval(100);
  connect(&StartupTimer, &QTimer::timeout, this, &TnrvMainForm::OnStartupTimer);
  ProgressTimer_.setInterval(500);
  connect(&ProgressTimer_, &QTimer::timeout, this, &TnrvMainForm::OnProgressTimer);

  // The end of a scan is handled on this thread, in the order it was posted.
  ScanEngine().SetMainThreadPost([](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  });

  // The mode in force before the first change is the stored one: a window that
  // opens has no results of another mode to clear.
  FPrevScanMode = AppSettings().ScanMode();
  OnChangeScanMode();
  setMinimumSize(kMinWidth, kMinHeight);
  PlaceOnScreen();
  setWindowTitle(QString::fromStdString(TitleLine()));
  SetCurrentStep(1);
  Subscribe();
  bottom_->StartButton()->setFocus();
}

TnrvMainForm::~TnrvMainForm() {
  Unsubscribe();
  guard_->form = nullptr;
  StopScanAndWait();
  ScanEngine().SetMainThreadPost(nullptr);
}

void TnrvMainForm::Subscribe() {
  // Each handler holds the guard, not the window: a message that arrives on
  // the scan thread is queued and runs only if the window still exists then.
  std::shared_ptr<TGuard> guard = guard_;
  auto deliver = [guard](auto call) {
    auto run = [guard, call] {
      if (guard->form) call(guard->form);
    };
    if (OnMainThread()) {
      run();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
    }
  };
  TMessageBus& bus = MessageBus();
  subscriptions_.push_back(
      bus.Subscribe<TChangeScanModeMessage>([deliver](const TChangeScanModeMessage& m) {
        // Sent on this thread by the settings store: the step-1 controls are
        // saved for the old mode before the new one is stored.
        if (m.Event == TChangeScanModeEvent::csmBefore) {
          deliver([](TnrvMainForm* f) { f->OnChangeScanModeBefore(); });
        } else {
          deliver([](TnrvMainForm* f) { f->OnChangeScanMode(); });
        }
      }));
  subscriptions_.push_back(
      bus.Subscribe<TScanStatusMessage>([deliver](const TScanStatusMessage& m) {
        deliver([s = m.Status](TnrvMainForm* f) { f->OnScanStatus(s); });
      }));
  subscriptions_.push_back(bus.Subscribe<TResultSetChanged>([deliver](const TResultSetChanged&) {
    deliver([](TnrvMainForm* f) { f->OnResultSetChanged(); });
  }));
  subscriptions_.push_back(bus.Subscribe<TSelectionChanged>([deliver](const TSelectionChanged&) {
    deliver([](TnrvMainForm* f) { f->OnSelectionChanged(); });
  }));
  subscriptions_.push_back(bus.Subscribe<TAppDialogNotify>([deliver](const TAppDialogNotify& m) {
    deliver([has = m.Sender != nullptr](TnrvMainForm* f) { f->OnAppDialogNotify(has); });
  }));
  subscriptions_.push_back(
      bus.Subscribe<TWindowStateChanged>([deliver](const TWindowStateChanged& m) {
        deliver([s = m.State](TnrvMainForm* f) { f->OnWindowStateChanged(s); });
      }));
}

void TnrvMainForm::Unsubscribe() {
  for (auto id : subscriptions_) MessageBus().Unsubscribe(id);
  subscriptions_.clear();
}

void TnrvMainForm::OnChangeScanModeBefore() {
  // The controls still show the old mode.
  SaveModeSettings();
  FPrevScanMode = AppSettings().ScanMode();
}

void TnrvMainForm::OnChangeScanMode() {
  TScanEngine& engine = ScanEngine();
  TAppSettings& settings = AppSettings();
  try {
    const int mode = settings.ScanMode();
    if (!engine.IsAvaibableScanMode(mode)) {
      // A stored mode this build does not have: mode 0, through the store, so
      // that this handler runs again for it (directly while the window is
      // being made and hears no messages yet).
      const bool listening = !subscriptions_.empty();
      settings.SetScanMode(0);
      if (!listening) OnChangeScanMode();
      return;
    }
    engine.SetScanMode(mode);
    step1_->ApplyScanMode();
    step1_->LoadModeSettings();
    if (FPrevScanMode == settings.ScanMode()) return;
    // The results on show belong to another mode: they go with their undo
    // history, so that no undo brings them back under this mode's columns.
    engine.DiscardResults();
    FWasScanPerformed = false;
    // The results grid ends the preview of the other mode's item once it exists.
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to change scan mode", e);
  }
}

void TnrvMainForm::OnResultSetChanged() {
  step3_->UpdateGrid();
  UpdateSelectionStatus();
  UpdatePreview();
}

void TnrvMainForm::OnSelectionChanged() {
  step3_->UpdateChecks();
  UpdateSelectionStatus();
  UpdatePreview();
}

void TnrvMainForm::OnWindowStateChanged(TOsWindowState state) {
  using S = TOsWindowState;
  if (state == S::owsWillMiniaturize || state == S::owsWillEnterFullScreen ||
      state == S::owsDidEnterFullScreen) {
    step3_->ClearFilePreview();
  } else {
    UpdatePreview();
  }
}

void TnrvMainForm::SyncCurrentItem() {
  step3_->SyncCurrentItem();
}

void TnrvMainForm::SetPreviewVisible(bool visible) {
  step3_->SetPreviewVisible(visible);
}

void TnrvMainForm::UpdatePreview() {
  step3_->UpdatePreview();
}

void TnrvMainForm::OnAppDialogNotify(bool has_sender) {
  Fade(has_sender);
}

void TnrvMainForm::SaveModeSettings() {
  step1_->SaveModeSettings();
  // The music mode also keeps which tag columns the grid shows.
  TScanSettings scan = AppSettings().ScanSettings();
  if (step3_->Grid()->ShownMusicColumns(scan.FMusicScanInfo.FColumns)) {
    AppSettings().SetScanSettings(scan);
  }
}

bool TnrvMainForm::IsResultEmpty() const {
  TScanEngine& engine = ScanEngine();
  // The file-type filter may hide every row: the results are not empty for that.
  return !engine.HasResults() || engine.GetProgress().DuplicateFiles == 0;
}

void TnrvMainForm::SetCurrentStep(int step) {
  try {
    TScanEngine& engine = ScanEngine();
    // Leaving step 3 ends the live preview; it comes back with the step.
    if (FCurrentStep == 3 && step != 3) step3_->ClearFilePreview();
    // What the last action did is said about the results of step 3 only.
    if (step != 3) notice_->Clear();
    FCurrentStep = step;
    step3_->SetActive(step == 3);
    header_->SetCurrentStep(step);
    tcMain->setCurrentIndex(step - 1);
    const TScannerFeatures features = engine.GetSupportedFeatures();
    header_->Step1Controls()->setVisible(step == 1);
    header_->Step2Controls()->setVisible(step == 2);
    header_->Step3Controls()->setVisible(step == 3 &&
                                         features.Contains(TScannerFeature::sfFileMask));

    // The results are read only while no scan runs: the scan thread owns them.
    const bool running = engine.IsScanRunning();
    const bool empty = !running && IsResultEmpty();
    if (step == 1) {
      bottom_->SetStartLabel("START SCAN");
    } else if (step == 2) {
      bottom_->SetStartLabel(running ? "STOP SCAN" : empty ? "GO BACK" : "GO FIX THEM!");
    }
    // The focus stays in the bottom band when its buttons change places, rather
    // than jumping to whatever comes next.
    QWidget* focus = focusWidget();
    const bool band_focus = focus && bottom_->isAncestorOf(focus);
    bottom_->SetStartVisible(step != 3);
    // The elapsed time of the last scan does not stay behind on the other steps.
    bottom_->SetInfoVisible(step == 2);
    bottom_->SetResultButtonsVisible(step == 3, step == 3 && engine.SupportsUndo());
    if (band_focus) bottom_->FocusFirstButton();

    if (step == 2) {
      step2_->SetVisibility(running, empty, FWasScanPerformed,
                            features.Contains(TScannerFeature::sfWizard));
      header_->RescanButton()->setEnabled(!running);
      header_->ImportButton()->setEnabled(!running);
      header_->OptionsButton()->setEnabled(!running);
      bottom_->SetStartRunning(running);
    }
    UpdateSelectionStatus();
    if (step == 3) UpdatePreview();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to set current step", e);
  }
}

void TnrvMainForm::OnStepClicked(int step) {
  if (ScanEngine().IsScanRunning()) return;
  SetCurrentStep(step);
}

void TnrvMainForm::OnStartClicked() {
  HideHint();
  TScanEngine& engine = ScanEngine();
  if (engine.IsScanRunning()) {
    engine.StopScan();
  } else if (FCurrentStep == 2 && IsResultEmpty()) {
    SetCurrentStep(1);
  } else if (FCurrentStep == 1) {
    RunScan();
  } else {
    SetCurrentStep(3);
  }
}

void TnrvMainForm::RunScan() {
  try {
    FWasScanPerformed = false;
    QCoreApplication::processEvents();
    if (!step1_->ValidateSizeFilter() || !step1_->ValidateFolderLists()) {
      throw std::runtime_error("the scan's input is not valid");
    }
    TScanEngine& engine = ScanEngine();
    engine.InitializeScan(step1_->ScanSettings());
    // A scan the mode refuses (a mail scan comparing nothing) says why instead.
    if (const std::string problem = engine.ScanConfigProblem(); !problem.empty()) {
      TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, problem, {"OK"}, 1);
      return;
    }
    engine.StartScan();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to start scan", e);
  }
}

void TnrvMainForm::OnScanStatus(TScanStatus status) {
  bottom_->SetStartEnabled(status != TScanStatus::ssStopping);
  if (status == TScanStatus::ssStarted) {
    // The stage text of the last scan would otherwise stand until the first tick.
    step2_->ClearStage();
    step3_->UpdateGrid();  // the scan thread owns the results until the scan ends
    SetPieProgress(0);
    SetCurrentStep(2);
    SetStatusText({});
    bottom_->SetInfoText({});
    step2_->SetRemaining({});
    ProgressTimer_.start();
  } else if (status == TScanStatus::ssFinished) {
    saved_scans_->AutoSaveLastScan();
    step2_->ShowSummary(ScanEngine().GetProgress());
    step3_->UpdateGrid();
    ProgressTimer_.stop();
    FWasScanPerformed = true;
    SetPieProgress(100);
    SetCurrentStep(2);
    SetStatusText({});
    step2_->update();
  }
}

void TnrvMainForm::OnProgressTimer() {
  if (!ProgressTimer_.isActive()) return;
  ProgressTimer_.stop();
  try {
    FProgress = ScanEngine().GetProgress();
    ShowProgress(FProgress);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to show the scan progress", e);
  }
  ProgressTimer_.start();
}

void TnrvMainForm::ShowProgress(const TScanProgressInfo& p) {
  const QString counts =
      FillCounts(Tx("%d out of %d files skipped"), {p.SkippedFiles, p.TotalFiles});
  switch (p.Status) {
    case TScanStatus::ssScanFolders:
      step2_->SetStage("SCANNING");
      SetStatusText(Tx("Scanning") + ": (" + counts + ") " + PathText(p.CurrentPath));
      bottom_->SetInfoText(FormatSpan(p.Elapsed));
      break;
    case TScanStatus::ssProcessing:
      step2_->SetStage("PROCESSING");
      SetStatusText(Tx("Processing") + ": (" + counts + ") " + PathText(p.CurrentPath));
      SetPieProgress(p.Progress);
      bottom_->SetInfoText(FormatSpan(p.Elapsed));
      step2_->SetRemaining(p.Remaining.count() > 0 ? FormatSpan(p.Remaining) : QString());
      break;
    case TScanStatus::ssStopping:
      step2_->SetStage("STOPPING");
      SetStatusText(Tx("Stopping") + "...");
      SetPieProgress(p.Progress);
      bottom_->SetInfoText(FormatSpan(p.Elapsed));
      step2_->SetRemaining({});
      break;
    case TScanStatus::ssFinishing:
      step2_->SetStage("FINISHING SCAN");
      SetStatusText(Tx("Finishing") + "...");
      SetPieProgress(p.Progress);
      bottom_->SetInfoText(FormatSpan(p.Elapsed));
      step2_->SetRemaining({});
      break;
    default:
      break;
  }
}

void TnrvMainForm::SetPieProgress(float percent) {
  const int whole = static_cast<int>(std::trunc(percent));
  if (whole == FPieProgress && percent != 0.0f && percent != 100.0f) return;
  if (!step2_->HasStage()) step2_->SetStage("SCANNING");
  step2_->DrawPie(whole, percent);
  FPieProgress = whole;
}

void TnrvMainForm::UpdateSelectionStatus() {
  if (FCurrentStep != 3) {
    SetStatusText({});
    return;
  }
  const int rows = step3_->Grid()->model()->rowCount();
  SetStatusText(
      FillCounts(Tx("%d of %d items selected"), {ScanEngine().GetSelectionInfo().Count, rows}));
}

QString TnrvMainForm::StatusText() const {
  return bottom_->StatusText();
}

void TnrvMainForm::SetStatusText(const QString& text) {
  bottom_->SetStatusText(text);
}

void TnrvMainForm::Fade(bool enable) {
  FFadeRequests = std::max(0, FFadeRequests + (enable ? 1 : -1));
  FadeRect->setVisible(FFadeRequests > 0);
  // The live preview is ended while dimmed and comes back afterwards.
  if (FFadeRequests > 0) {
    step3_->ClearFilePreview();
  } else {
    UpdatePreview();
  }
}

void TnrvMainForm::RunDimmed(const std::function<void()>& show) {
  Fade(true);
  try {
    show();
  } catch (...) {
    Fade(false);
    throw;
  }
  Fade(false);
}

void TnrvMainForm::RemoveAllNow() {
  if (IsResultEmpty()) return;
  SetCurrentStep(3);
  QCoreApplication::processEvents();
  commands_->DeleteCommand();
}

void TnrvMainForm::OnOptionsClicked() {
  HideHint();
  // Translated first, so that the menu's width is known when it is placed; it
  // ends at the right edge of the button, which stands at the window's right.
  TranslateMenuItems(pmHelp);
  PopupAtButton(pmHelp, header_->OptionsButton(), true);
}

void TnrvMainForm::PreparePmHelp() {
  try {
    TranslateMenuItems(pmHelp);
    TScanEngine& engine = ScanEngine();
    const bool wizard = engine.GetSupportedFeatures().Contains(TScannerFeature::sfWizard);
    const bool running = engine.IsScanRunning();
    pmHelp->miHelpWizard->setVisible(FCurrentStep == 1);
    pmHelp->miHelpWizard->setEnabled(wizard && !running);
    pmHelp->miHelpAssistant->setVisible(FCurrentStep != 1);
    pmHelp->miHelpAssistant->setEnabled(wizard && !running && FWasScanPerformed &&
                                        !IsResultEmpty());
    pmHelp->miHelpTips->setChecked(AppSettings().ShowTips());
    pmHelp->miUndoLastAction->setVisible(engine.GetUndoStack().empty() && !running &&
                                         ActionJournal().LastUndoable().has_value());
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Error in pmHelpPopup", e);
  }
}

void TnrvMainForm::RunWizard() {
  try {
    std::string masks;
    std::vector<std::string> folders;
    if (!TfmWizard::ShowWizard(this, masks, folders)) return;
    step1_->ApplyWizard(masks, folders);
    RunScan();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("The wizard failed", e);
  }
}

QWidget* TnrvMainForm::HintControl(QWidget* w) const {
  // The mask field and its button share one balloon, anchored at the button.
  return w == step1_->IncludeMasksEdit() ? step1_->IncludeMasksButton() : w;
}

void TnrvMainForm::ShowHintFor(QWidget* control) {
  control = HintControl(control);
  if (!AppSettings().ShowTips() || FLastHintControl == control) return;
  FLastHintControl = control;
  if (control == header_->OptionsButton()) {
    balloon_->ShowAt(control, QPoint(5, control->height() - 5), Tx("Options && Settings"),
                     Tx("Click here to configure Norvalis options and settings."));
  } else if (control == step1_->IncludeMasksButton()) {
    balloon_->ShowAt(control, QPoint(control->width(), 0), Tx("File Types"),
                     Tx("If you want to scan for certain file types (photos, music, videos and so "
                        "on), click here to refine your search. There's also an option to exclude "
                        "some file types from your scan. Plus you can refine your search by "
                        "limiting the file size."));
  } else if (control == step1_->ExcludeArea()) {
    const bool master = ScanEngine().CurrentScanMode() == 5;
    balloon_->ShowAt(
        control, QPoint(30, 30), Tx(master ? "Add Target Folders" : "Exclude from scan"),
        Tx(master ? "Drag && drop the folders you want to compare with the Source Folder here."
                  : "If there are any folders you want to exclude from the scan, drag and drop "
                    "folders to the Exclude area."));
  } else if (control == bottom_->StartButton()) {
    // Scan mode 12 (empty folders) has its own text once that mode exists.
    const char* text = ScanEngine().CurrentScanMode() == 12
                           ? "Click here to start searching for empty folders."
                           : "Click here to start scanning selected folders for duplicate files.";
    // The band is at the bottom: the balloon stands above the button.
    balloon_->ShowAt(control, QPoint(control->width() / 2, 5), Tx("Start Scan"), Tx(text));
  }
}

void TnrvMainForm::HideHint() {
  balloon_->hide();
  FLastHintControl = nullptr;
}

bool TnrvMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (auto* w = qobject_cast<QWidget*>(watched)) {
    if (event->type() == QEvent::Enter) ShowHintFor(w);
    if (event->type() == QEvent::Leave && FLastHintControl == HintControl(w)) {
      // Moving between the mask field and its button keeps their balloon.
      QWidget* under = QApplication::widgetAt(QCursor::pos());
      const bool same = under && under != w && HintControl(under) == FLastHintControl;
      if (!same) HideHint();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TnrvMainForm::PlaceOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    resize(minimumSize());
    return;
  }
  const QRect available = screen->availableGeometry();
  const QSize size = OpeningWindowSize(
      WindowSizeFromText(AppSettings().GetWindowState(kWindowSizeKey)), available, minimumSize());
  resize(size);
  const QSize outer = size + kFrameAllowance;
  move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
       available.y() + std::max(0, (available.height() - outer.height()) / 2));
}

void TnrvMainForm::FitIntoScreen() {
  // The frame's size is known only once the window manager framed the window.
  if (isMaximized() || isFullScreen() || !screen()) return;
  const QRect frame = frameGeometry();
  const QRect fitted =
      ui::FitIntoScreen(frame, size(), screen()->availableGeometry(), minimumSize());
  if (fitted == frame) return;
  resize(size() + fitted.size() - frame.size());
  move(fitted.topLeft());
}

void TnrvMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (started_up_) return;
  started_up_ = true;
  QTimer::singleShot(200, this, &TnrvMainForm::FitIntoScreen);
  StartupTimer.start();
  if (AppSettings().MaximizeOnStartup()) showMaximized();
}

void TnrvMainForm::OnStartupTimer() {
  TAppSettings& settings = AppSettings();
  if (settings.ShowWelcomeScreen()) {
    int result = 0;
    RunDimmed([&] { result = ShowWelcome(); });
    if (result == 4) ShowQuickTips();
  }
  if (settings.CheckForUpdates()) CheckForUpdates(false);
}

void TnrvMainForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    // Qt reports the state once it changed; the engine's states name the
    // change, so the old and the new state give the one to announce.
    const Qt::WindowStates now = windowState();
    const Qt::WindowStates before = window_state_;
    window_state_ = now;
    std::optional<TOsWindowState> state;
    if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
      state = TOsWindowState::owsWillMiniaturize;
    } else if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized)) {
      state = TOsWindowState::owsDidDeminiaturize;
    } else if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen)) {
      state = TOsWindowState::owsDidEnterFullScreen;
    } else if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen)) {
      state = TOsWindowState::owsDidExitFullScreen;
    }
    if (state) MessageBus().Publish(TWindowStateChanged{*state});
  }
  if (event->type() == QEvent::LanguageChange) {
    // Texts that depend on the state (the start button's label, the tabs) are
    // set again from their English sources.
    SetCurrentStep(FCurrentStep);
    if (FProgress.Status != TScanStatus::ssIdle && ScanEngine().IsScanRunning()) {
      ShowProgress(FProgress);
    }
  }
  QMainWindow::changeEvent(event);
}

void TnrvMainForm::closeEvent(QCloseEvent* event) {
  // An action's worker changes files and results: the window waits for its end.
  if (commands_->IsActionRunning()) {
    close_after_command_ = true;
    event->ignore();
    return;
  }
  close_after_command_ = false;
  if (close_confirmed_) {
    event->accept();
    return;
  }
  SaveModeSettings();
  // The size it was left at, unless maximised: the next window opens so.
  if (!isMaximized() && !isFullScreen()) {
    AppSettings().SetWindowState(kWindowSizeKey, WindowSizeText(size()));
  }
  if (!AppSettings().SaveSettings()) ReportSettingsNotSaved();
  const int answer = TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation,
                                               "Are you sure you want to close the application?",
                                               {"Yes", "No"}, 2);
  if (answer != 1) {
    event->ignore();
    return;
  }
  close_confirmed_ = true;
  StopScanAndWait();
  event->accept();
}

void TnrvMainForm::ReportSettingsNotSaved() {
  // Every change made since the program started would be lost without a word.
  const TAppSettings& settings = AppSettings();
  const std::string text = Tx("File:").toStdString() + " " + settings.SettingsFileName() + "\n" +
                           Tx("Reason:").toStdString() + " " + settings.SaveProblem() + "\n\n" +
                           Tx("The changes to the settings made since the program started "
                              "will be lost when it closes.")
                               .toStdString();
  TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
  TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The settings could not be saved", text, {"OK"}, 1,
                           "", state);
}

void TnrvMainForm::StopScanAndWait() {
  TScanEngine& engine = ScanEngine();
  if (!engine.IsScanRunning()) return;
  engine.StopScan();
  // The scan's end is posted to this thread; let it arrive.
  while (engine.IsScanRunning()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
}

}  // namespace nrv::ui
