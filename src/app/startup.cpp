#include "app/startup.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "build_config.h"
#include "engine/action_journal.h"
#include "engine/app_data.h"
#include "scanners/file_steps.h"
#include "scanners/register_scan_modes.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "services/product_info.h"

namespace nrv {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string FindDataFolder(const std::string& name) {
  const std::string beside = ProgramFolder() + name;
  if (IsFolder(beside)) return beside;
  const std::string installed = std::string(NORVALIS_INSTALL_PREFIX) + "/share/norvalis/" + name;
  if (IsFolder(installed)) return installed;
  return {};
}

std::string FindLanguagesFolder() {
  const std::string found = FindDataFolder("Languages");
  return found.empty() ? ProgramFolder() + "Languages" : found;
}

void StartApplication(const std::vector<std::string>& args, const TStartupOptions& options) {
  // A write past the file-size limit (ulimit -f) would kill the process with
  // SIGXFSZ in the middle of an action; ignored, it fails with EFBIG, which
  // the log and the actions report like any other write failure.
  std::signal(SIGXFSZ, SIG_IGN);
  RegisterScanModes();
  LanguageController().SetLanguagesPath(
      options.languages_folder.empty() ? FindLanguagesFolder() : options.languages_folder);

  TAppSettings& settings = AppSettings();
  settings.SetReadOnly(options.read_only_settings);
  if (!options.settings_file.empty()) settings.SetSettingsFileName(options.settings_file);
  settings.ProcessCommandLine(args);
  settings.LoadSettings();

  const int level = std::clamp(settings.LoggingLevel(), 0, 3);
  AppLog().Initialize(settings.LogDirectory(), settings.LoggingMaxDays(),
                      static_cast<TLogLevel>(level));
  AppLog().WriteLog("Starting application", 3);
}

void OpenChecksumCache() {
  AppData().SetDatabase(TAppDataModule::DefaultDatabasePath());
}

std::vector<std::string> OpenActionJournal(std::string& error) {
  std::vector<std::string> lines;
  TActionJournal& journal = ActionJournal();
  if (!journal.Open(TActionJournal::DefaultPath(), error)) {
    AppLog().WriteLog("The action journal could not be opened", error, 1);
    return lines;
  }
  try {
    for (const TStepReport& r : RecoverJournal(journal)) {
      lines.push_back(r.step.Path() + ": " + r.text);
    }
  } catch (const std::exception& e) {
    // A journal that cannot be read must not stop the program; nothing runs
    // that would need it.
    error = e.what();
    AppLog().WriteLogException("The action journal could not be read", e);
    journal.Close();
  }
  return lines;
}

void CloseApplication() {
  AppLog().WriteLog("Application closed", 3);
  AppLog().Flush();
}

}  // namespace nrv
