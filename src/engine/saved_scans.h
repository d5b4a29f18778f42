#pragma once
// Saved scans, the last scan, scan profiles and the import of an Excel list:
// the core both front ends call. The front ends own the dialogs and messages;
// the texts of the messages are here so that both show the same words.
#include <functional>
#include <string>
#include <vector>

#include "engine/date_time.h"
#include "engine/scan_records.h"

namespace nrv {

class TScanEngine;
class TAppSettings;

// The result of an import: the include folders an Excel list names (never any
// for a scan data file) and the full names of the files to scan again.
struct TScanImportData {
  std::vector<std::string> IncludePaths;
  std::vector<std::string> Files;
};

enum class TImportKind : int { ikExcelList = 0, ikScanData = 1 };

inline constexpr const char* kLastScanFileName = "LastScan.nrvssc";
inline constexpr const char* kScanDataExtension = "scandata";
inline constexpr const char* kScanDataFilter = "NRV scan data (*.scandata)|*.scandata";
inline constexpr const char* kProfileExtension = "nrvsp";
inline constexpr const char* kProfileFilter = "Scan Profile (*.nrvsp)|*.nrvsp";
inline constexpr const char* kExcelListFilter = "Excel Worksheet (*.xls)|*.xls";

// "LastScan.nrvssc" in the folder of SaveResultsDirectory.
std::string LastScanPath(const TAppSettings& settings);
// "nrv20261212-105923.scandata" for the local time of `moment`.
std::string ProposedScanDataFileName(TDateTime moment);

// Writes the settings and the engine's filtered result list (GetFiles) to a
// scan data file. Never throws: a failure is logged as "Failed to save scan"
// and gives false (`why`, when given, receives the reason). The front end
// stores its per-mode state into the settings first (the window's
// SaveModeSettings).
bool SaveScanDataFile(TScanEngine& engine, TAppSettings& settings, const std::string& file_name,
                      std::string* why = nullptr);
// After a scan that finished: saves it as the last scan when AutoSaveResults
// is on. True when the file was written.
bool SaveLastScan(TScanEngine& engine, TAppSettings& settings);

// Reads a scan data file; a whole settings block replaces every setting
// (per-mode folder lists and masks included) and the listed files are
// returned. Throws std::exception; the settings are then as they were.
std::vector<std::string> LoadScanDataFile(TAppSettings& settings, const std::string& file_name);
// Reads an Excel list written by the export. Throws std::runtime_error
// "File <name> has invalid structure" for a file FreeXL cannot open or that is
// not a BIFF8 workbook, TDamagedFileError for one whose reading failed, and
// std::runtime_error "Cannot read <name>: ..." when no reader could be started.
TScanImportData ImportScanList(TScanEngine& engine, const std::string& file_name);
// Either of the two; never throws: a failure is logged ("Failed to import data
// from ", "Failed to import scan from ") and what was collected is returned.
// `damaged`, when given, tells whether the failure was a damaged file.
TScanImportData ImportData(TScanEngine& engine, TAppSettings& settings, TImportKind kind,
                           const std::string& file_name, bool* damaged = nullptr);

enum class TImportOutcome : uint8_t {
  ioStarted,          // a scan of the listed files runs
  ioNothingToImport,  // logged; show kNothingToImportText as a warning
  ioFailed,           // logged; show kImportFailedText as an error
  ioDamaged,          // logged, nothing used; show kDamagedImportFileText as an error
  // The file was read (a saved scan's settings are loaded), but the scan mode
  // refuses its configuration or a scan still runs: nothing was scanned.
  // Logged; show the message with the reason as an error.
  ioRefused,
};

inline constexpr const char* kNothingToImportText = "Nothing to import from the selected file.";
inline constexpr const char* kImportFailedText = "Failed to import scan from the selected file.";
inline constexpr const char* kDamagedImportFileText =
    "The selected file is damaged; nothing was imported and nothing was changed.";
inline constexpr const char* kCheckImportFileText =
    "Please check that you have selected the correct file to import data from.";
inline constexpr const char* kNoLastScanText =
    "Nothing to import. Please enable the automatic saving of scan results in the application "
    "settings and perform at least one scan.";
inline constexpr const char* kSavedText = "Saved successfully.";
inline constexpr const char* kImportRefusedText = "The imported scan cannot start.";
inline constexpr const char* kScanStillRunningText = "Another scan is still running.";
// The translated message of an outcome (empty for ioStarted); `reason` is the
// refusal's own words, given with ioRefused.
std::string ImportOutcomeMessage(TImportOutcome outcome, const std::string& reason = {});

// The front end's scan configuration, asked for once the import has read its
// file (the window loads its per-mode controls from the settings first).
// `data.Files` are the files to scan; `data.IncludePaths` the folders an
// Excel list names, made optimal: when not empty they replace the include
// folders. For a saved scan it is asked also when nothing is to be imported.
using TImportConfigProvider = std::function<TScanConfig(const TScanImportData& data)>;

// Loads a scan data file and starts a scan of the listed files. A scan the
// mode refuses (ScanConfigProblem) is not started: ioRefused, with the reason
// in `refusal` when given.
TImportOutcome ImportSavedScan(TScanEngine& engine, TAppSettings& settings,
                               const std::string& file_name, const TImportConfigProvider& config,
                               std::string* refusal = nullptr);
// Reads an Excel list and starts a scan of the listed files in its folders;
// refused as ImportSavedScan.
TImportOutcome ImportFromExcel(TScanEngine& engine, TAppSettings& settings,
                               const std::string& file_name, const TImportConfigProvider& config,
                               std::string* refusal = nullptr);

// A profile is byte for byte a settings file. Save: false when nothing was
// written (the store logged why). Load: replaces every setting; when the file
// cannot be used, false and the settings stay as they were.
bool SaveScanProfile(TAppSettings& settings, const std::string& file_name);
bool LoadScanProfile(TAppSettings& settings, const std::string& file_name);

}  // namespace nrv
