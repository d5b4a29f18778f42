#pragma once
#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;

namespace nrv::ui {

// One quick tip: its text and the hint that follows "Hint:" (empty when the
// tip has none).
struct TQuickTip {
  QString text;
  QString hint;
};

// The tips in the window's language. Each tip is one translated text; in
// every tip but the first the paragraph break before the hint is dropped, and
// the text is split at the translated word "Hint": what comes before it is the
// tip, what follows the word and its colon is the hint.
std::vector<TQuickTip> BuildQuickTips();

// The quick tips: one tip at a time with "Previous" and "Next", and "Get
// Started". The tip shown is the setting QuickTipsIndex, so that the next
// showing goes on where the user was.
class TfrmQTips : public QDialog {
  Q_OBJECT
 public:
  // The results of exec(): "Get Started", and the close mark (and Escape).
  static constexpr int kGetStarted = 1;
  static constexpr int kClosed = 2;

  explicit TfrmQTips(QWidget* parent = nullptr);

  // Shows the tip the setting QuickTipsIndex names, brought into range first
  // (below 0: the last tip; past the end: counted round from the first) and
  // stored back corrected.
  void ShowTip();
  // "Next" and "Previous": one tip on or back, round at the ends.
  void Step(int delta);

  QLabel* txtTip;
  QLabel* txtHintCaption;
  QLabel* txtHint;
  QPushButton* btnPrevious;
  QPushButton* lbPrevious;
  QPushButton* btnNext;
  QPushButton* lbNext;
  QPushButton* btnGetStarted;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();
  void FitToTips();

  QLabel* imgTip;
  QWidget* rectHint;
  std::vector<TQuickTip> tips_;
};

}  // namespace nrv::ui
