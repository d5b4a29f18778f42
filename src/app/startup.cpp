#include "app/startup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <vector>

#include "build_config.h"
#include "engine/action_journal.h"
#include "engine/app_data.h"
#include "platform/free_memory.h"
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

std::string FindDataFolder(const std::string& name, const std::string& program_folder) {
  std::vector<std::string> candidates;
  if (!program_folder.empty()) {
    candidates.push_back(program_folder + name);
    // Relative to the program first, so that an installation moved elsewhere
    // (a package unpacked into another root, another prefix) finds its own data
    // rather than that of the prefix it was built for.
    candidates.push_back(program_folder + "../share/norvalis/" + name);
  }
  candidates.push_back(std::string(NORVALIS_INSTALL_PREFIX) + "/share/norvalis/" + name);
  for (const std::string& folder : candidates) {
    if (IsFolder(folder)) return std::filesystem::path(folder).lexically_normal().string();
  }
  return {};
}

std::string FindDataFolder(const std::string& name) {
  return FindDataFolder(name, ProgramFolder());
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
  platform::ReturnLargeBlocksAtOnce();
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
  const std::string path = TActionJournal::DefaultPath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    // No action ever ran here: nothing to settle, and nothing to load until one
    // runs.
    journal.OpenWhenNeeded(path);
    return lines;
  }
  if (!journal.Open(path, error)) {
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
