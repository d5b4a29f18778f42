#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/message_bus.h"
#include "engine/scan_records.h"

class QStackedWidget;

namespace nrv {
struct TScanStatusMessage;
}

namespace nrv::ui {

class TBalloonHint;
class TBottomBand;
class TOutcomeNotice;
class TFadeRect;
class THeaderBand;
class TOptionsMenu;
class TResultCommands;
class TSavedScanCommands;
class TStep1Page;
class TStep2Page;
class TStep3Page;

// The program's main window. It leads through three steps (set up, scan,
// resolve), starts and stops scans through the engine, and learns what
// happened from the engine's messages and from polling its progress. It never
// touches scan data while a scan runs.
//
// Threads: the engine announces some stages on its scan thread; those messages
// are handed to this window's thread as queued calls. The end of a scan comes
// through the engine's main-thread post, which this window installs.
class TnrvMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TnrvMainForm(QWidget* parent = nullptr);
  ~TnrvMainForm() override;

  // Dims the window while at least one request is open; never below zero.
  void Fade(bool enable);
  int FadeRequests() const { return FFadeRequests; }
  void SetCurrentStep(int step);
  int CurrentStep() const { return FCurrentStep; }
  void RunScan();
  bool IsResultEmpty() const;
  void SetPieProgress(float percent);
  void UpdateSelectionStatus();
  QString StatusText() const;
  void SetStatusText(const QString& text);
  bool WasScanPerformed() const { return FWasScanPerformed; }

  // Writes the step-1 setup into the settings of the current mode.
  void SaveModeSettings();

  // One tick of the progress timer: shows the engine's progress.
  void ShowProgress(const TScanProgressInfo& progress);

  TBottomBand* BottomBand() const { return bottom_; }
  TOutcomeNotice* OutcomeNotice() const { return notice_; }
  THeaderBand* HeaderBand() const { return header_; }
  TStep1Page* Step1Page() const { return step1_; }
  TStep2Page* Step2Page() const { return step2_; }
  TStep3Page* Step3Page() const { return step3_; }

  // The results grid's operations the window runs (the grid and the preview
  // live on the step-3 page).
  void SyncCurrentItem();
  void SetPreviewVisible(bool visible);
  void UpdatePreview();
  TOptionsMenu* OptionsMenu() const { return pmHelp; }
  // The commands of step 3 on the results, with their menus.
  TResultCommands* Commands() const { return commands_; }
  // Saved scans, the last scan, scan profiles and imports, with the import menu.
  TSavedScanCommands* SavedScans() const { return saved_scans_; }
  TBalloonHint* Balloon() const { return balloon_; }
  QTimer* ProgressTimer() { return &ProgressTimer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TGuard;

  void Subscribe();
  void Unsubscribe();
  void OnChangeScanModeBefore();
  void OnChangeScanMode();
  void OnScanStatus(TScanStatus status);
  void OnResultSetChanged();
  void OnSelectionChanged();
  void OnAppDialogNotify(bool has_sender);
  void OnWindowStateChanged(TOsWindowState state);
  void OnProgressTimer();
  void OnStartupTimer();
  void OnStartClicked();
  void OnStepClicked(int step);
  void OnOptionsClicked();
  void PreparePmHelp();
  // The wizard's answer put into step 1, then the scan.
  void RunWizard();
  void RemoveAllNow();
  QWidget* HintControl(QWidget* w) const;
  void ShowHintFor(QWidget* control);
  void HideHint();
  void StopScanAndWait();
  // Opens within the screen's available area, at the size it was left at.
  void PlaceOnScreen();
  // Moved and, if need be, shrunk into the screen once its frame is known.
  void FitIntoScreen();
  // Tells the user that the settings file could not be written, where and why.
  void ReportSettingsNotSaved();
  // Shows a modal window with this window dimmed, undimmed also when it fails.
  void RunDimmed(const std::function<void()>& show);

  int FCurrentStep = 1;
  bool FWasScanPerformed = false;
  int FPrevScanMode = 0;
  TScanProgressInfo FProgress;
  int FPieProgress = 0;
  int FFadeRequests = 0;
  QPointer<QWidget> FLastHintControl;
  std::vector<TMessageBus::TSubscriptionId> subscriptions_;
  std::shared_ptr<TGuard> guard_;

  THeaderBand* header_;
  QStackedWidget* tcMain;
  TStep1Page* step1_;
  TStep2Page* step2_;
  TStep3Page* step3_;
  TBottomBand* bottom_;
  TOutcomeNotice* notice_;
  TFadeRect* FadeRect;
  TOptionsMenu* pmHelp;
  TBalloonHint* balloon_;
  TResultCommands* commands_;
  TSavedScanCommands* saved_scans_;
  QTimer StartupTimer;
  QTimer ProgressTimer_;
  bool started_up_ = false;
  bool close_confirmed_ = false;
  // Closing was asked for while an action ran; it happens once the command ended.
  bool close_after_command_ = false;
  Qt::WindowStates window_state_ = Qt::WindowNoState;
};

}  // namespace nrv::ui
