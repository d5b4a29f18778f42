#pragma once
#include <fstream>
#include <vector>

#include "cli/scan_files.h"
#include "cli/scan_options.h"
#include "cli/select_and_act.h"

namespace nrv::cli {

// Runs one scan with the engine and writes the groups. Returns the exit status:
// 0 after a scan, 1 when it could not run or could not read every folder (the
// groups are written all the same); with an action, 1 also when the action was
// refused or a file could not be changed.
int RunScan(const TScanOptions& opts, const TSelectActOptions& act = {});

// Opens --output when given; false (said on standard error) when it cannot be written.
bool OpenOutput(const TScanOptions& opts, std::ofstream& file);
// Waits for the started scan, then the rules and the action, the files asked
// for and the groups on the output (`file` when --output was given).
int CompleteScan(TScanEngine& engine, const TScanOptions& opts, const TSelectActPlan& plan,
                 const std::vector<TExportTarget>& targets, std::ofstream& file);

}  // namespace nrv::cli
