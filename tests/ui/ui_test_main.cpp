// The window tests run real widgets on the offscreen platform with settings,
// log and cache in a temporary XDG home of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "ui/application.h"
#include "ui/desktop_services_qt.h"
#include "ui/ui_text.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string home = (std::filesystem::temp_directory_path() / "nrv-ui-XXXXXX").string();
  if (!mkdtemp(home.data())) return 1;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                          "XDG_RUNTIME_DIR"}) {
    const std::string dir = home + "/" + var;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv(var, dir.c_str(), 1);
  }
  nrv::ui::TApplication app(argc, argv);
  // Closing a window in a test must not end the (not running) event loop.
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  nrv::TStartupOptions options;
  options.languages_folder = NORVALIS_SOURCE_LANGUAGES;
  nrv::StartApplication({}, options);
  // The welcome window would open in front of every main window the tests
  // show; its own tests switch it back on.
  nrv::AppSettings().SetShowWelcomeScreen(false);
  // Nor may a main window ask the internet for updates; the update tests ask
  // a server of their own.
  nrv::AppSettings().SetCheckForUpdates(false);
  nrv::ui::InstallDesktopServices();
  nrv::ui::InstallTranslator();
  nrv::ui::ApplyLook(app);
  const int rc = RUN_ALL_TESTS();
  nrv::CloseApplication();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return rc;
}
