#pragma once
#include <QWidget>

#include "engine/scan_records.h"

class QLabel;
class QPushButton;
class QFrame;
class QVBoxLayout;

namespace nrv::ui {

class TBusyIndicator;
class TProgressRing;

// The page of step 2 (rectStep2): the notice to go back to step 1, the progress
// ring with its stage and time texts while a scan runs, and after a scan the
// three figures, the empty-result texts and the three action links. The window
// decides what shows (SetVisibility); the page only lays it out and keeps its
// texts in the current language.
class TStep2Page : public QWidget {
  Q_OBJECT
 public:
  explicit TStep2Page(QWidget* parent = nullptr);

  // R = a scan runs, E = the results are empty, P = a scan has finished since
  // the last start; `assistant` = the scanner offers the assistant.
  void SetVisibility(bool running, bool empty, bool performed, bool assistant);

  // Draws the ring at `percent` with N% in its middle (the window decides when).
  void DrawPie(int whole_percent, float percent);
  TProgressRing* Ring() const { return ProgressPie; }

  // The stage text under the percentage ("SCANNING", ...), English source.
  void SetStage(const char* english);
  void ClearStage();
  bool HasStage() const;
  void SetRemaining(const QString& text);

  // The progress block (ring, stage, remaining time). An action on the results
  // borrows it for the step-3 page; it comes back here, hidden, afterwards.
  QWidget* ProgressBlock() const { return ltProgress; }
  void ReturnProgressBlock();

  // The three figures of a finished scan.
  void ShowSummary(const TScanProgressInfo& progress);

 signals:
  void AssistantClicked();
  void RemoveAllNowClicked();
  void SaveScanClicked();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RetranslateUi();
  void FitNotice();
  QWidget* MakeFigure(QLabel*& value, QLabel*& caption, const char* value_name,
                      const char* caption_name);

  QLabel* lbPleaseReturn;
  QLabel* lbToStartScan;
  QWidget* ltProgress;
  TProgressRing* ProgressPie;
  QLabel* txtProgress;
  QLabel* txtProgressInfo;
  QLabel* lbRemaining;
  QLabel* txtRemaining;
  TBusyIndicator* busy_;
  QWidget* ltScanStats;
  QLabel* txtFilesScanned;
  QLabel* txtDuplicatesFound;
  QLabel* txtSpaceUsed;
  QLabel* txtUnit;
  QLabel* lbFilesScannedCaption;
  QLabel* lbDuplicatesFoundCaption;
  // The figures the captions take their singular or plural form from.
  int64_t files_scanned_ = 0;
  int64_t duplicates_found_ = 0;
  QLabel* lbSpaceUsedCaption;
  QWidget* ltActions;
  QPushButton* lbAssistant;
  QFrame* lnDivL;
  QPushButton* lbRemoveAllNow;
  QFrame* lnDivR;
  QPushButton* lbSaveScan;
  QLabel* lbEmptyResult;
  QLabel* lbEmptyResultsNote;
  const char* stage_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  int progress_index_ = 0;
};

}  // namespace nrv::ui
