#include "ui/dialogs/secondary_windows.h"

namespace nrv::ui {

bool IsAvailable(TSecondaryWindow) {
  return false;
}

int ShowWelcome() {
  return 0;
}

void ShowQuickTips() {}
void ShowSettings() {}
void ShowAbout() {}
void CheckForUpdates(bool) {}
void RunAssistant() {}
void RunWizard() {}

std::string SelectIncludeMasks(const std::string& masks) {
  return masks;
}

std::string SelectExcludeMasks(const std::string& masks) {
  return masks;
}

}  // namespace nrv::ui
