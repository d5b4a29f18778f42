#include "cli/import_command.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "cli/scan_command.h"
#include "engine/app_data.h"
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "services/scan_config_from_settings.h"
#include "services/translation.h"

namespace nrv::cli {

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The folders that hold the listed files, for a saved scan that names no
// include folders of its mode.
std::vector<std::string> FoldersOf(const std::vector<std::string>& files) {
  std::vector<std::string> folders;
  for (const auto& f : files) {
    const size_t slash = f.rfind('/');
    if (slash == std::string::npos) continue;
    folders.push_back(f.substr(0, slash + 1));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

}  // namespace

CLI::App* AddImportCommand(CLI::App& app, TImportArgs& args) {
  TScanOptions& o = args.opts;
  o.mode.clear();  // the saved scan's own mode unless one is given
  auto* cmd = app.add_subcommand(
      "import",
      "Scan the files of a saved scan (.scandata, .nrvssc) or an Excel list (.xls) "
      "again and print the groups");
  cmd->add_option("FILE", args.file, "The saved scan or Excel list")->required();
  cmd->add_option("--mode", o.mode, "sha256 | bytes | name | folders (default: the saved one)")
      ->check(CLI::IsMember({"sha256", "bytes", "name", "folders"}));
  cmd->add_flag("--no-cache", o.no_cache, "Neither read nor write the checksum cache");
  cmd->add_option("--cache", o.cache_file, "Use another checksum cache database");
  cmd->add_option("--format", o.format, "text | json")->check(CLI::IsMember({"text", "json"}));
  cmd->add_option("--output", o.output, "Write the results to FILE instead of standard output");
  cmd->add_option("--log-level", o.log_level, "0 none, 1 errors, 2 warnings, 3 everything")
      ->check(CLI::Range(0, 3));
  cmd->add_flag("--quiet", o.quiet, "No progress and no summary on standard error");
  AddSelectActOptions(*cmd, args.act);
  cmd->get_option("--select")->allow_extra_args(false);
  AddScanFileOptions(*cmd, o);
  cmd->fallthrough();
  return cmd;
}

int RunImport(const std::string& file, const TScanOptions& opts, const TSelectActOptions& act) {
  TScanEngine& engine = ScanEngine();
  TSelectActPlan plan;
  std::vector<TExportTarget> targets;
  if (std::string error;
      !ParseSelectAct(act, plan, error) || !ParseExportTargets(opts.exports, targets, error)) {
    std::cerr << "norvalis-cli: " << error << "\n";
    return 2;
  }
  if (access(file.c_str(), R_OK) != 0) {
    std::cerr << "norvalis-cli: cannot read " << file << "\n";
    return 2;
  }
  const bool excel = EndsWith(file, ".xls") || EndsWith(file, ".XLS");
  const bool mode_given = !opts.mode.empty();
  const int given_mode = mode_given ? ScanModeOf(opts.mode) : 0;
  if (excel && given_mode == 5) {
    std::cerr << "norvalis-cli: an Excel list cannot be imported in folders mode\n";
    return 2;
  }
  try {
    engine.SetScanMode(given_mode);
  } catch (const std::exception& e) {
    std::cerr << "norvalis-cli: " << e.what() << ": " << opts.mode << "\n";
    return 2;
  }
  std::ofstream out_file;
  if (!OpenOutput(opts, out_file)) return 1;

  if (!opts.cache_file.empty() && !opts.no_cache && !AppData().SetDatabase(opts.cache_file)) {
    std::cerr << "norvalis-cli: the checksum cache " << opts.cache_file
              << " cannot be used; scanning without it\n";
  }

  TAppSettings& settings = AppSettings();
  // The configuration once the file is read: a saved scan has just replaced
  // the settings, its mode and its folders included.
  auto config = [&](const TScanImportData& data) {
    if (!excel && !mode_given) engine.SetScanMode(settings.ScanMode());
    TScanConfig c = ScanConfigFromSettings(settings);
    const TSettingsInfo info = engine.GetSettingsInfo();
    c.IncludePaths = data.IncludePaths;
    if (c.IncludePaths.empty()) {
      c.IncludePaths = settings.GetFolders(info.SectionName, info.IncludeFoldersName);
    }
    // A scan saved without its folders: the folders of its files.
    if (c.IncludePaths.empty()) c.IncludePaths = FoldersOf(data.Files);
    c.ExcludePaths = settings.GetFolders(info.SectionName, info.ExcludeFoldersName);
    if (auto m = settings.GetMasks(info.SectionName, info.IncludeMasksName); !m.empty()) {
      c.IncludeMasks = m;
    }
    c.ExcludeMasks = settings.GetMasks(info.SectionName, info.ExcludeMasksName);
    if (opts.no_cache) c.CacheFileInfo = false;
    return c;
  };
  std::string refusal;
  const TImportOutcome outcome = excel ? ImportFromExcel(engine, settings, file, config, &refusal)
                                       : ImportSavedScan(engine, settings, file, config, &refusal);
  if (outcome != TImportOutcome::ioStarted) {
    std::cerr << "norvalis-cli: " << file << ": " << ImportOutcomeMessage(outcome, refusal) << "\n";
    // A scan the mode refuses is a usage problem, as for `scan`: nothing ran.
    return outcome == TImportOutcome::ioRefused ? 2 : 1;
  }
  TScanOptions shown = opts;
  shown.mode = ScanModeName(engine.CurrentScanMode());
  // The saved scan gives the mode and the folders; what guards a removal is
  // always the user's own settings, and a mode that compares no contents is
  // named so that nobody mistakes its groups for proven copies.
  if (IScannerPtr scanner = engine.GetScanner(); scanner && !scanner->ExactMatch()) {
    std::cerr << "norvalis-cli: the saved scan compares files in " << shown.mode
              << " mode, which does not prove that their contents are equal; "
              << (settings.VerifyFileContents()
                      ? "each file is compared with the copy that stays before it is removed"
                      : "your settings do not verify contents before removing files")
              << "\n";
  }
  return CompleteScan(engine, shown, plan, targets, out_file);
}

}  // namespace nrv::cli
