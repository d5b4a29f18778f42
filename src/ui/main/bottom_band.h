#pragma once
#include <QFontMetrics>
#include <QWidget>

class QLabel;

namespace nrv::ui {

class TRoundButton;

// The status as the band shows it in `room` pixels: whole on one line when it
// fits; otherwise the stage and its counts wrapped at spaces and the path
// (what follows ") ") on a line of its own, shortened in the middle; at most
// three lines, none wider than `room`.
QString StatusLines(const QFontMetrics& fm, const QString& status, int room);

// The dark blue band at the bottom of the window (ltMainBottom): the status
// line on the left, the elapsed time on the right, the big start button in the
// middle, and the four round result buttons that show in step 3.
class TBottomBand : public QWidget {
  Q_OBJECT
 public:
  explicit TBottomBand(QWidget* parent = nullptr);

  TRoundButton* StartButton() const { return btnStartScan; }
  // The start button's label from its English source; the button grows to fit.
  void SetStartLabel(const char* english);
  QString StartLabel() const;
  // Blue while a scan runs, green otherwise.
  void SetStartRunning(bool running);
  // The button, its inner ring and its label are usable or not together.
  void SetStartEnabled(bool enabled);
  void SetStartVisible(bool visible);

  // Gives the focus to the start button, or in step 3 to the first result button.
  void FocusFirstButton();
  // Shows the result buttons of step 3; the undo button only when `undo`.
  void SetResultButtonsVisible(bool visible, bool undo);

  QString StatusText() const { return status_; }
  void SetStatusText(const QString& text);
  QString InfoText() const;
  void SetInfoText(const QString& text);
  // The elapsed time belongs to the scan: it shows on the scan's step only.
  void SetInfoVisible(bool visible);
  QLabel* StatusLabel() const { return txtStatus; }

 signals:
  void StartClicked();
  void SelectClicked();
  void ProcessClicked();
  void TrashClicked();
  void UndoClicked();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RetranslateUi();
  void Arrange();
  TRoundButton* MakeResultButton(const char* name, const QString& picture);

  QLabel* txtStatus;
  QLabel* txtInfo;
  TRoundButton* btnStartScan;
  QLabel* lbStartScanBtn;
  TRoundButton* btnSelect;
  TRoundButton* btnProcess;
  TRoundButton* btnTrash;
  TRoundButton* btnUndo;
  QString status_;
  const char* start_label_ = "START SCAN";
  bool refocus_start_ = false;
};

}  // namespace nrv::ui
