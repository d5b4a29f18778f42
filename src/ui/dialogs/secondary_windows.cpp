#include "ui/dialogs/secondary_windows.h"

#include "services/app_log.h"
#include "services/app_settings.h"
#include "ui/dialogs/modal_notify.h"
#include "ui/dialogs/settings_form.h"
#include "ui/dialogs/update_form.h"
#include "ui/guided/about_box.h"
#include "ui/guided/quick_tips.h"
#include "ui/guided/welcome_window.h"

namespace nrv::ui {

int ShowWelcome() {
  TfmWLCM form(ModalParent());
  return form.exec();
}

int ShowQuickTips() {
  if (BuildQuickTips().empty()) return TfrmQTips::kClosed;
  // Each showing starts one tip further; the window brings the number into range.
  AppSettings().SetQuickTipsIndex(AppSettings().QuickTipsIndex() + 1);
  TfrmQTips form(ModalParent());
  return form.exec();
}

void ShowSettings() {
  TnrvSettingsForm::ShowSettings();
}
void ShowAbout() {
  TfmAbout form(ModalParent());
  form.exec();
}
void CheckForUpdates(bool interactive) {
  // One update window at a time: a second request while one is open (the
  // start-up check and the menu item) does nothing.
  static bool running = false;
  if (running) return;
  running = true;
  try {
    TfmUpdate form(ModalParent(), !interactive, CurrentUpdateEnvironment());
    // Auto mode asks first and shows the window only for a newer version.
    if (interactive || form.UpdatesAvailable()) form.exec();
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Check for update failed", e);
  }
  running = false;
}

}  // namespace nrv::ui
