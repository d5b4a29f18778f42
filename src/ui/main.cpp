#include <QTimer>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engine/app_data.h"
#include "ui/application.h"
#include "ui/desktop_services_qt.h"
#include "ui/main/journal_notice.h"
#include "ui/main/main_form.h"
#include "ui/private_fonts.h"
#include "ui/ui_text.h"

int main(int argc, char** argv) {
  nrv::ui::TApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Language folder, command line, settings, log.
  nrv::StartApplication(args);
  // Folder pickers, opening files and the file manager come from the desktop.
  nrv::ui::InstallDesktopServices();
  nrv::ui::InstallTranslator();
  // Before the look and the first window, so that both can name their families.
  nrv::ui::LoadPrivateFonts(nrv::FindDataFolder("Fonts"));
  nrv::ui::ApplyLook(app);
  int rc = 0;
  {
    nrv::ui::TnrvMainForm window;
    nrv::OpenChecksumCache();
    window.show();
    // An action that a crash or a kill cut short is settled before anything
    // else, and the user hears what was put right.
    std::string journal_error;
    const std::vector<std::string> settled = nrv::OpenActionJournal(journal_error);
    if (!settled.empty() || !journal_error.empty()) {
      QTimer::singleShot(0, &window, [settled, journal_error] {
        nrv::ui::ShowJournalStartupNotice(settled, journal_error);
      });
    }
    rc = app.exec();
  }
  nrv::CloseApplication();
  nrv::AppData().Close();
  return rc;
}
