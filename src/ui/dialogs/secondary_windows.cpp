#include "ui/dialogs/secondary_windows.h"

#include "ui/dialogs/settings_form.h"

namespace nrv::ui {

bool IsAvailable(TSecondaryWindow window) {
  return window == TSecondaryWindow::swSettings;
}

int ShowWelcome() {
  return 0;
}

void ShowQuickTips() {}
void ShowSettings() {
  TnrvSettingsForm::ShowSettings();
}
void ShowAbout() {}
void CheckForUpdates(bool) {}
void RunAssistant() {}
void RunWizard() {}

}  // namespace nrv::ui
