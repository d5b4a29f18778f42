#pragma once
// The files `scan` and `import` write after the scan: reports (--export) and a
// saved scan (--save-scan).
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/scan_options.h"
#include "engine/export_data.h"
#include "engine/scan_engine.h"

namespace nrv::cli {

// --export, --export-selected and --save-scan on a command, and --print0, the
// form of the list both commands print.
void AddScanFileOptions(CLI::App& command, TScanOptions& opts);

struct TExportTarget {
  TExportFormat format = TExportFormat::efTxt;
  std::string file;
};

// "csv:out.csv" and the like; false with a message for an unknown format or a
// missing file name.
bool ParseExportTargets(const std::vector<std::string>& specs, std::vector<TExportTarget>& out,
                        std::string& error);

// Keeps the scan's folders and masks in the settings of its mode, as the
// window does before it saves, so that a saved scan carries them.
void KeepModeSettings(TScanEngine& engine, const TScanConfig& config);

// Writes the reports and the saved scan; the last scan too when the settings
// ask for it. Returns 0, or 1 when a file could not be written (said on
// standard error).
int WriteScanFiles(TScanEngine& engine, const TScanOptions& opts,
                   const std::vector<TExportTarget>& targets);

}  // namespace nrv::cli
