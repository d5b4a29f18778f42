/*
 * Adds the options for the files written after a scan, turns --export specs into format and file
 * pairs, stores the scan's folders and masks in the settings of its mode, and writes the reports,
 * the saved scan and the last scan. KeepModeSettings has to run before a saved scan is written for
 * that file to carry the folders and masks. Problems are told on standard error, and only a file
 * that could not be written raises the returned status to 1.
 */
#include "cli/scan_files.h"

#include <iostream>

#include "engine/saved_scans.h"
#include "services/app_settings.h"
#include "services/shell_quote.h"

namespace nrv::cli {

void AddScanFileOptions(CLI::App& command, TScanOptions& opts) {
  // With no extra arguments allowed, each --export takes exactly one FORMAT:FILE, so more files
  // need the option repeated.
  command
      .add_option("--export", opts.exports,
                  "Write the results to FILE as FORMAT (txt, csv, html or xls), given as "
                  "FORMAT:FILE; repeat the option for more files")
      ->allow_extra_args(false);
  command.add_flag(
      "--export-selected", opts.export_selected,
      "Export only the checked files (as the scan's pre-selection or --select left them)");
  command.add_option("--save-scan", opts.save_scan,
                     "Save the scan (settings and file list) to FILE for `import`");
  command.add_flag("--print0", opts.print0,
                   "List the groups for scripts: every path exactly as stored and ended by a "
                   "NUL, one more NUL between two groups, nothing else (not with --format json)");
}

bool ParseExportTargets(const std::vector<std::string>& specs, std::vector<TExportTarget>& out,
                        std::string& error) {
  // Because out is cleared first, an error leaves it holding only the targets parsed before the
  // bad spec, and an empty specs list gives true with no targets.
  out.clear();
  for (const auto& spec : specs) {
    // The spec is split at the first colon only, so "csv:a:b.csv" writes csv to "a:b.csv", and a
    // spec with no colon at all is refused.
    const size_t colon = spec.find(':');
    TExportTarget t;
    if (colon == std::string::npos || !ParseExportFormat(spec.substr(0, colon), t.format)) {
      error = "--export needs FORMAT:FILE with FORMAT txt, csv, html or xls: " + spec;
      return false;
    }
    t.file = spec.substr(colon + 1);
    if (t.file.empty()) {
      error = "--export needs a file name after the format: " + spec;
      return false;
    }
    out.push_back(t);
  }
  return true;
}

void KeepModeSettings(TScanEngine& engine, const TScanConfig& config) {
  const TSettingsInfo info = engine.GetSettingsInfo();
  // A mode with no settings section stores nothing.
  if (info.SectionName.empty()) return;
  TAppSettings& s = AppSettings();
  s.SaveFolders(config.IncludePaths, info.SectionName, info.IncludeFoldersName);
  s.SaveFolders(config.ExcludePaths, info.SectionName, info.ExcludeFoldersName);
  s.SaveMasks(config.IncludeMasks, info.SectionName, info.IncludeMasksName);
  s.SaveMasks(config.ExcludeMasks, info.SectionName, info.ExcludeMasksName);
  s.SetScanMode(engine.CurrentScanMode());
}

int WriteScanFiles(TScanEngine& engine, const TScanOptions& opts,
                   const std::vector<TExportTarget>& targets) {
  int rc = 0;
  // Every target is tried even after one has failed; an empty selection only prints a warning and
  // leaves rc at 0.
  for (const auto& t : targets) {
    std::string why;
    switch (ExportResults(engine, t.format, opts.export_selected, t.file, &why)) {
      case TExportOutcome::eoWritten:
        break;
      case TExportOutcome::eoNothingSelected:
        std::cerr << "norvalis-cli: " << kNothingToExportText << " (" << ShellQuote(t.file)
                  << ")\n";
        break;
      case TExportOutcome::eoFailed:
        std::cerr << "norvalis-cli: cannot export to " << ShellQuote(t.file) << ": " << why << "\n";
        rc = 1;
        break;
    }
  }
  std::string why;
  if (!opts.save_scan.empty() && !SaveScanDataFile(engine, AppSettings(), opts.save_scan, &why)) {
    std::cerr << "norvalis-cli: cannot save the scan to " << ShellQuote(opts.save_scan) << ": "
              << why << "\n";
    rc = 1;
  }
  // This runs after the reports and the saved scan whatever they returned, and its outcome does
  // not change rc.
  SaveLastScan(engine, AppSettings());
  return rc;
}

}  // namespace nrv::cli
