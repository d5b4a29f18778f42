#pragma once
#include <CLI/CLI.hpp>

#include <string>

#include "cli/scan_options.h"
#include "cli/select_and_act.h"

namespace nrv::cli {

// `norvalis-cli import FILE`: a saved scan (.scandata, .nrvssc) or an Excel
// list (.xls) is read as the window reads it, the listed files are scanned
// again, and the groups are written as `scan` writes them. Exit status: 0 after
// the scan, 1 when nothing could be imported, 2 for a usage error.
struct TImportArgs {
  std::string file;
  TScanOptions opts;  // only the output options, --mode and the cache are used
  TSelectActOptions act;
};

CLI::App* AddImportCommand(CLI::App& app, TImportArgs& args);

int RunImport(const std::string& file, const TScanOptions& opts, const TSelectActOptions& act = {});

}  // namespace nrv::cli
