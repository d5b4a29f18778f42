#pragma once
#include <QFrame>

class QLabel;
class QToolButton;

namespace nrv::ui {

// A slim band above the bottom band that says what the last action or undo did
// ("14 files (328 KB) moved to the trash"). It does not block the window: it
// stays until the user closes it, the next action replaces it, or the results
// it speaks of go (a new scan, another step).
class TOutcomeNotice : public QFrame {
  Q_OBJECT
 public:
  explicit TOutcomeNotice(QWidget* parent = nullptr);

  // `partial`: some files were left as they were; the band says so in its colour.
  void ShowOutcome(const QString& text, bool partial);
  void Clear();
  QString Text() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  QLabel* lbActionOutcome;
  QToolButton* btnCloseOutcome;
};

}  // namespace nrv::ui
