#pragma once
#include <QPushButton>

class QLabel;
class QMenu;

namespace nrv::ui {

// The untranslated name of a scan mode, as its item in the scan-mode menu
// says it; empty for a mode the menu does not know.
const char* ScanModeSourceName(int mode);

// The scan-mode button of the step-1 header (btnScanMode): "Scan Mode" and the
// current mode's name. It opens the menu pmScanMode, which offers the modes the
// engine has, with the current one ticked; choosing one writes the settings
// store's ScanMode, whose messages make the window change the mode.
class TScanModeButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TScanModeButton(QWidget* parent = nullptr);

  QMenu* Menu() const { return pmScanMode; }
  // Translates the menu, shows the engine's modes only and ticks the current one.
  void PrepareMenu();
  // Shows the current mode's name and sets the width: the caption, the longest
  // offered name and room for the margins and the menu mark.
  void Refresh();
  QString ModeName() const;

  // As wide as the caption and the longest offered name.
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OpenMenu();
  // The mode's name, cut to the room the button leaves it.
  void ShowName();

  QLabel* caption_;
  QLabel* name_;
  QLabel* mark_;
  QMenu* pmScanMode;
  QString full_name_;
  int preferred_width_ = 0;
};

}  // namespace nrv::ui
