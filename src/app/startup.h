#pragma once
#include <string>
#include <vector>

namespace nrv {

struct TStartupOptions {
  // The settings file to use; empty for the user's own file.
  std::string settings_file;
  // The command-line program reads the settings for its defaults and never
  // writes them.
  bool read_only_settings = false;
  // The folder of the language files; empty to look beside the executable,
  // then in the installed data folder.
  std::string languages_folder;
};

// Brings up the services both programs share, in this order: the scan modes,
// the language folder, the command line (folders in `args` become the include
// folders of the first scan), the settings, the log with its three settings,
// and the log line "Starting application". `args` leaves out the program name.
void StartApplication(const std::vector<std::string>& args, const TStartupOptions& options = {});

// Opens the checksum cache at its default place (the window's start-up does this
// after the window exists; a cache that cannot be opened is logged and scans
// then read every file).
void OpenChecksumCache();

// Opens the action journal at its place in the user's state folder and settles
// whatever an earlier process left unfinished (killed in the middle of an
// action): each file is put in its state before or after its step. Returns one
// line per file it settled, for the user; `error` says why the journal could
// not be opened (actions then refuse to run).
std::vector<std::string> OpenActionJournal(std::string& error);

// Writes "Application closed" and flushes the log. The settings are not saved
// here: the window saves them when it closes.
void CloseApplication();

// A folder of the program's data: `name` beside the executable when it exists
// (the build tree), else ../share/norvalis/`name` from the executable's folder
// (an installation, wherever its root is), else <prefix>/share/norvalis/`name`
// of the prefix the program was built for; empty when none exists.
std::string FindDataFolder(const std::string& name, const std::string& program_folder);
// The same for the running program's folder.
std::string FindDataFolder(const std::string& name);
// The folder of the language files: "Languages" found as above, else the one
// beside the executable (which then offers English only).
std::string FindLanguagesFolder();

}  // namespace nrv
