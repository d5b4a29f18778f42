#pragma once
#include <QWidget>
#include <array>

class QPushButton;

namespace nrv::ui {

class TRoundButton;

// The header band (ltMainHeader): the three step tabs on the left, the header
// controls of the current step in the middle and the round options button on
// the right. Which step's controls show is the window's decision.
class THeaderBand : public QWidget {
  Q_OBJECT
 public:
  explicit THeaderBand(QWidget* parent = nullptr);

  // Marks `step` (1..3) as the current tab and gives it its title.
  void SetCurrentStep(int step);
  QPushButton* StepButton(int step) const { return FStepButtons[static_cast<size_t>(step - 1)]; }

  QWidget* Step1Controls() const { return ltHeaderStep1Controls; }
  QWidget* Step2Controls() const { return ltHeaderStep2Controls; }
  QWidget* Step3Controls() const { return ltHeaderStep3Controls; }
  QPushButton* RescanButton() const { return btnStep2Rescan; }
  QPushButton* ImportButton() const { return btnStep2ImportScan; }
  TRoundButton* OptionsButton() const { return btnTopRightMenu; }

 signals:
  void StepClicked(int step);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  std::array<QPushButton*, 3> FStepButtons{};
  int current_ = 1;
  QWidget* ltHeaderStep1Controls;
  QWidget* ltHeaderStep2Controls;
  QWidget* ltHeaderStep3Controls;
  QPushButton* btnStep2Rescan;
  QPushButton* btnStep2ImportScan;
  TRoundButton* btnTopRightMenu;
};

}  // namespace nrv::ui
