/*
 * Entry point of norvalis-cli. It builds the command line with the `scan` options inline and lets
 * the `import`, `undo` and `history` helpers add their own subcommands, then parses. Next it
 * starts the application with read-only settings, sets up logging for scan and import, and opens
 * the action journal. It then dispatches to one Run function. The order is fixed: the settings
 * file is checked before start-up, and the journal is opened, settling any interrupted action,
 * before any command can change or restore files. Shutdown closes the application and the data
 * store, then leaves through _Exit with the command's status.
 */
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/startup.h"
#include "cli/import_command.h"
#include "cli/journal_commands.h"
#include "cli/scan_command.h"
#include "cli/select_and_act.h"
#include "engine/app_data.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/product_name.h"
#include "services/shell_quote.h"

int main(int argc, char** argv) {
  using nrv::cli::TScanOptions;
  CLI::App app{
      std::string(nrv::kProductName) + " finds duplicate files and helps remove them safely.",
      "norvalis-cli"};
  app.set_version_flag("--version", std::string(nrv::kProductName) + " " + nrv::kProductVersion);
  // At most one subcommand; with none, the help text is printed further down and the status is 0.
  app.require_subcommand(0, 1);

  TScanOptions o;
  auto* scan = app.add_subcommand("scan", "Scan folders for duplicate files and print the groups");
  scan->add_option("FOLDER", o.folders, "Folders to scan (in folders mode: the master folders)")
      ->required();
  scan->add_option("--mode", o.mode, "sha256 | bytes | name | music | mail | folders")
      ->check(CLI::IsMember({"sha256", "bytes", "name", "music", "mail", "folders"}));
  // Repeatable options take one value each time they are given, so that the
  // folders that follow are never taken for more values.
  scan->add_option("--exclude", o.exclude,
                   "Folder to leave out (in folders mode: a folder compared with the masters); "
                   "repeat the option for more folders")
      ->allow_extra_args(false);
  scan->add_option("--min-size", o.min_size, "Only files larger than SIZE (K, M, G suffixes)");
  scan->add_option("--max-size", o.max_size, "Only files smaller than SIZE");
  scan->add_option("--include-masks", o.include_masks, "File masks to scan, ';'-separated");
  scan->add_option("--exclude-masks", o.exclude_masks, "File masks to leave out, ';'-separated");
  // The pointer is kept so that, after parsing, the count tells whether --ignore was given at all.
  auto* ignore = scan->add_option("--ignore", o.ignore,
                                  "Folder pattern never scanned (replaces the default list); "
                                  "repeat the option for more patterns")
                     ->allow_extra_args(false);
  scan->add_flag("--no-subdirs", o.no_subdirs, "Do not walk into subfolders");
  scan->add_flag("--exclude-container", o.exclude_container,
                 "Skip the files directly inside each given folder");
  scan->add_flag("--skip-hidden", o.skip_hidden, "Skip hidden files and folders");
  scan->add_flag("--skip-zero", o.skip_zero, "Skip empty files");
  scan->add_flag("--skip-hardlinks", o.skip_hardlinks, "Skip files with more than one name");
  scan->add_flag("--skip-temporary", o.skip_temporary, "Skip temporary files and folders");
  scan->add_flag("--skip-mount-points", o.skip_mount_points,
                 "Do not enter other mounted file systems");
  scan->add_flag("--skip-compressed", o.skip_compressed, "Skip compressed files");
  scan->add_flag("--scan-trash", o.scan_trash, "Scan trash folders too");
  scan->add_flag("--scan-system", o.scan_system,
                 "Scan system and application folders and special files");
  scan->add_flag("--match-name", o.match_name, "Duplicates must also have the same name");
  scan->add_flag("--match-extension", o.match_extension,
                 "Duplicates must also have the same extension");
  scan->add_option("--tags", o.tags,
                   "Music mode: compare these tags, e.g. title,artist (album, artist, bitrate, "
                   "duration, genre, title, track, year)");
  scan->add_flag("--fingerprint", o.fingerprint,
                 "Music mode: compare audio fingerprints instead of tags");
  scan->add_option("--sensitivity", o.sensitivity,
                   "Music mode: per cent of equal fingerprint data that makes a duplicate")
      ->check(CLI::Range(50, 100));
  scan->add_flag("--no-cache", o.no_cache, "Neither read nor write the checksum cache");
  scan->add_option("--cache", o.cache_file, "Use another checksum cache database");
  scan->add_option("--format", o.format, "text | json")->check(CLI::IsMember({"text", "json"}));
  scan->add_option("--output", o.output, "Write the results to FILE instead of standard output");
  // Registered on the program rather than on `scan`; the fallthrough calls let it come after a
  // subcommand too.
  app.add_option("--settings", o.settings_file,
                 "Read the defaults from this settings file (it is never written)");
  scan->add_option("--log-level", o.log_level, "0 none, 1 errors, 2 warnings, 3 everything")
      ->check(CLI::Range(0, 3));
  scan->add_flag("--quiet", o.quiet, "No progress and no summary on standard error");
  nrv::cli::TSelectActOptions act;
  nrv::cli::AddSelectActOptions(*scan, act);
  // One value per --select, as with --exclude, so that the FOLDER arguments after it are not taken
  // as selection rules.
  scan->get_option("--select")->allow_extra_args(false);
  nrv::cli::AddScanFileOptions(*scan, o);
  // Options of the program itself (--settings) may follow the command too.
  scan->fallthrough();
  nrv::cli::TImportArgs import_args;
  auto* import = nrv::cli::AddImportCommand(app, import_args);
  nrv::cli::TJournalArgs journal_args;
  auto* undo = nrv::cli::AddUndoCommand(app, journal_args);
  auto* history = nrv::cli::AddHistoryCommand(app, journal_args);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the parse error. Help and version give 0, and every
    // other non-zero code is turned into 2, the usage-error status.
    int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  if (!*scan && !*import && !*undo && !*history) {
    std::cout << app.help();
    return 0;
  }
  // This separates an --ignore that was given from the default list, which a given --ignore
  // replaces.
  o.ignore_given = ignore->count() > 0;
  // Checked before start-up, so an unreadable settings file named by the user is a usage error (2)
  // and does not silently become the defaults.
  if (!o.settings_file.empty() && access(o.settings_file.c_str(), R_OK) != 0) {
    std::cerr << "norvalis-cli: cannot read the settings file " << o.settings_file << "\n";
    return 2;
  }
  nrv::AppLog().SetFailureReporter(
      [](const std::string& text) { std::cerr << "norvalis-cli: " << text << std::endl; });
  nrv::TStartupOptions startup;
  // The command line never writes the settings file back.
  startup.read_only_settings = true;
  startup.settings_file = o.settings_file;
  // The folders are given to the scan command itself, not as the window's
  // start-up folders.
  nrv::StartApplication({}, startup);
  if (const auto& s = nrv::AppSettings(); !s.LoadProblem().empty()) {
    std::cerr << "norvalis-cli: " << s.LoadProblem() << "\n";
    // A settings file the user named and that gave nothing is a usage error;
    // the user's own file falls back to the defaults.
    if (s.LoadUnusable() && !o.settings_file.empty()) {
      nrv::CloseApplication();
      return 2;
    }
  }
  // Only scan and import carry a log level; undo and history give -1, as does any negative level,
  // and then the log is not initialized.
  if (const int level = *scan     ? o.log_level
                        : *import ? import_args.opts.log_level
                                  : -1;
      level >= 0) {
    const auto& s = nrv::AppSettings();
    nrv::AppLog().Initialize(s.LogDirectory(), s.LoggingMaxDays(),
                             static_cast<nrv::TLogLevel>(level));
  }
  // An action cut short by a kill or a power loss is settled before anything else.
  std::string journal_error;
  // Each returned line describes one interrupted action that was settled, and it is shell-quoted
  // so that a path with a line break stays on one line.
  for (const std::string& line : nrv::OpenActionJournal(journal_error)) {
    std::cerr << "norvalis-cli: an interrupted action was settled: " << nrv::ShellQuote(line)
              << "\n";
  }
  // This is only a warning and the command still runs; undo and history then find the journal
  // closed and return 1.
  if (!journal_error.empty()) {
    std::cerr << "norvalis-cli: the action journal could not be opened (" << journal_error
              << "); no file can be changed or restored\n";
  }
  int rc = 0;
  if (*undo) {
    rc = nrv::cli::RunUndo(journal_args);
  } else if (*history) {
    rc = nrv::cli::RunHistory(journal_args);
  } else {
    // By the check above, neither undo nor history means exactly one of scan or import was given.
    rc = *scan ? nrv::cli::RunScan(o, act)
               : nrv::cli::RunImport(import_args.file, import_args.opts, import_args.act);
  }
  // Settings and the data store are closed explicitly, because _Exit below skips destructors and
  // atexit handlers.
  nrv::CloseApplication();
  nrv::AppData().Close();
  // Everything is written and closed; freeing a million scanned items one by one
  // would only make the user wait.
  std::cout.flush();
  std::fflush(nullptr);
  // _Exit flushes no streams, which is why both flush calls come first.
  std::_Exit(rc);
}
