#include "cli/scan_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/result_writer.h"
#include "cli/scan_files.h"
#include "engine/app_data.h"
#include "engine/folder_filters.h"
#include "engine/scan_engine.h"
#include "platform/path_forms.h"
#include "platform/real_paths.h"
#include "services/app_log.h"
#include "services/code_utils.h"
#include "services/scan_config_from_settings.h"
#include "services/shell_quote.h"

namespace nrv::cli {

namespace {

const char* StageName(TScanStatus s) {
  switch (s) {
    case TScanStatus::ssStarted:
    case TScanStatus::ssScanFolders:
      return "Scanning folders";
    case TScanStatus::ssProcessing:
      return "Comparing files";
    case TScanStatus::ssStopping:
      return "Stopping";
    case TScanStatus::ssFinishing:
    case TScanStatus::ssSorting:
      return "Building results";
    default:
      return "Finished";
  }
}

void ShowProgress(const TScanProgressInfo& p) {
  std::fprintf(stderr, "\r\033[K%s: %d files, %.0f%%", StageName(p.Status), p.TotalFiles,
               p.Progress);
  // The engine gives a remaining time only once it rests on enough of the work.
  if (p.Remaining.count() > 0) {
    const long rem = static_cast<long>((p.Remaining.count() + 999) / 1000);
    std::fprintf(stderr, ", %ld:%02ld left", rem / 60, rem % 60);
  }
  std::fflush(stderr);
}

// Why `path` cannot be scanned as a folder; empty when it can.
std::string FolderProblem(const std::string& path) {
  if (path.empty()) return "an empty folder name was given";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such folder: " + ShellQuote(path);
    return "cannot reach the folder " + ShellQuote(path) + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "not a folder: " + ShellQuote(path);
  return {};
}

// The folder as the scan will see it: a folder named through a link is
// scanned at its target.
std::string AsScanned(const std::string& absolute) {
  struct stat st {};
  if (lstat(absolute.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const std::string real = platform::RealPath(absolute);
    if (!real.empty()) return platform::IncludeTrailingSeparator(real);
  }
  return platform::IncludeTrailingSeparator(absolute);
}

const char* const kPrint0WithJson = "--print0 and --format json exclude each other";

}  // namespace

int RunScan(const TScanOptions& opts, const TSelectActOptions& act) {
  TScanEngine& engine = ScanEngine();
  TSelectActPlan plan;
  std::vector<TExportTarget> targets;
  if (std::string error;
      !ParseSelectAct(act, plan, error) || !ParseExportTargets(opts.exports, targets, error)) {
    std::cerr << "norvalis-cli: " << error << "\n";
    return 2;
  }
  if (opts.print0 && opts.format == "json") {
    std::cerr << "norvalis-cli: " << kPrint0WithJson << "\n";
    return 2;
  }
  const int mode = ScanModeOf(opts.mode);
  for (const auto& f : opts.folders) {
    if (const std::string problem = FolderProblem(f); !problem.empty()) {
      std::cerr << "norvalis-cli: " << problem << "\n";
      return 2;
    }
  }
  TScanConfig config = ScanConfigFromSettings(AppSettings());
  TScanOptions absolute = opts;
  // Groups list full paths; relative folders are made absolute without resolving
  // links, so the paths stay the ones the user gave.
  for (auto* list : {&absolute.folders, &absolute.exclude}) {
    for (auto& f : *list) f = std::filesystem::absolute(f).lexically_normal().string();
  }
  try {
    ApplyScanOptions(absolute, config);
  } catch (const std::exception& e) {
    std::cerr << "norvalis-cli: " << e.what() << "\n";
    return 2;
  }
  // A folder the user names but the lists leave out would come back empty
  // without a word: say so (the scan skips it all the same).
  for (size_t i = 0; i < opts.folders.size(); ++i) {
    const std::string scanned = AsScanned(absolute.folders[i]);
    if (IsIgnoredFolder(scanned, config.IgnoreList)) {
      std::cerr << "norvalis-cli: skipped: " << ShellQuote(opts.folders[i])
                << " is in the ignore list\n";
    } else if (mode != 5 && IsExcludedFolder(scanned, config.ExcludePaths)) {
      std::cerr << "norvalis-cli: skipped: " << ShellQuote(opts.folders[i]) << " is excluded\n";
    }
  }
  if (config.CacheFileInfo && !opts.cache_file.empty() && !AppData().SetDatabase(opts.cache_file)) {
    std::cerr << "norvalis-cli: the checksum cache " << ShellQuote(opts.cache_file)
              << " cannot be used; scanning without it\n";
  }
  try {
    engine.SetScanMode(mode);
  } catch (const std::exception& e) {
    std::cerr << "norvalis-cli: " << e.what() << ": " << opts.mode << "\n";
    return 2;
  }

  // The mode's own masks (the music files' types) unless others were given.
  if (opts.include_masks.empty())
    config.IncludeMasks = engine.GetSettingsInfo().DefaultIncludeMasks;

  if (const std::string unsupported = UnsupportedAction(engine, plan); !unsupported.empty()) {
    std::cerr << "norvalis-cli: " << unsupported << "\n";
    return 2;
  }

  std::ofstream file;
  if (!OpenOutput(opts, file)) return 1;

  KeepModeSettings(engine, config);
  engine.InitializeScan(config);
  if (const std::string problem = engine.ScanConfigProblem(); !problem.empty()) {
    std::cerr << "norvalis-cli: " << problem << "\n";
    return 2;
  }
  engine.StartScan();
  return CompleteScan(engine, opts, plan, targets, file);
}

bool OpenOutput(const TScanOptions& opts, std::ofstream& file) {
  if (opts.output.empty()) return true;
  file.open(opts.output, std::ios::binary | std::ios::trunc);
  if (!file) {
    std::cerr << "norvalis-cli: cannot write " << ShellQuote(opts.output) << "\n";
    return false;
  }
  return true;
}

int CompleteScan(TScanEngine& engine, const TScanOptions& opts, const TSelectActPlan& plan,
                 const std::vector<TExportTarget>& targets, std::ofstream& file) {
  if (opts.print0 && opts.format == "json") {
    // `import` has started its scan by now: it is stopped, and nothing acted on.
    std::cerr << "norvalis-cli: " << kPrint0WithJson << "\n";
    engine.StopScan();
    engine.WaitForScan();
    return 2;
  }
  std::ostream& out = opts.output.empty() ? std::cout : file;
  const bool show = !opts.quiet && isatty(STDERR_FILENO);
  while (!engine.WaitForScanFor(std::chrono::milliseconds(100))) {
    if (show) ShowProgress(engine.GetProgress());
  }
  if (show) std::fputs("\r\033[K", stderr);
  // The results written below show the check marks after the rules and the action.
  const int act_rc = plan.Empty() ? 0 : SelectAndAct(engine, plan, opts.quiet);
  const int files_rc = WriteScanFiles(engine, opts, targets);

  if (opts.format == "json") {
    WriteJsonResults(out, engine, opts.mode);
  } else if (opts.print0) {
    WriteNulResults(out, engine);
  } else {
    WriteTextResults(out, engine);
  }
  out.flush();
  // Whatever --quiet says: the results lack what lies below these folders.
  const auto& unread = engine.GetSkippedFolders();
  for (const auto& f : unread) {
    std::cerr << "norvalis-cli: skipped: " << ShellQuote(f.path) << " could not be read ("
              << f.reason << ")\n";
  }
  if (!opts.quiet) {
    auto p = engine.GetProgress();
    int unit = 3;
    std::string size = FormatSize(p.DuplicatesSize, unit);
    static const char* units[] = {"B", "KB", "MB", "GB"};
    std::cerr << engine.GetGroups().size() << " groups, " << p.DuplicateFiles
              << " duplicate files, " << size << " " << units[unit] << " in duplicates ("
              << p.TotalFiles << " files found, " << p.SkippedFiles << " skipped";
    if (p.SkippedFolders > 0) {
      std::cerr << ", " << p.SkippedFolders << (p.SkippedFolders == 1 ? " folder" : " folders")
                << " could not be read";
    }
    std::cerr << ")\n";
  }
  if (!out) return 1;
  if (act_rc != 0) return act_rc;
  // A partial result: the files below the folders named above are missing.
  return unread.empty() ? files_rc : 1;
}

}  // namespace nrv::cli
