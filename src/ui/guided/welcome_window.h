#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace nrv::ui {

// The window shown at start-up: a greeting, what the program is for, the
// check box that decides whether it shows again, a link to the quick tips and
// "Get Started". Whatever closes it (Get Started, the close mark, Enter,
// Escape, the link), the check box is written to the setting
// ShowWelcomeScreen, so unticking it and closing in any way is enough.
class TfmWLCM : public QDialog {
  Q_OBJECT
 public:
  // The results of exec(): "Get Started" (and Enter), the close mark (and
  // Escape), and the link to the quick tips.
  static constexpr int kGetStarted = 1;
  static constexpr int kClosed = 2;
  static constexpr int kShowTips = 4;

  explicit TfmWLCM(QWidget* parent = nullptr);

  QLabel* txtHeader;
  QLabel* txtWelcome;
  QCheckBox* chkShowOnStartup;
  QPushButton* lbSeeTips;
  QPushButton* btnGetStarted;

 public slots:
  void done(int result) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  QLabel* imgWelcome;
};

}  // namespace nrv::ui
