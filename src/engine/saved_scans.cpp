#include "engine/saved_scans.h"

#include <stdexcept>

#include "engine/damaged_file.h"
#include "engine/export_data.h"
#include "engine/scan_data_file.h"
#include "engine/scan_engine.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/ini_file.h"
#include "services/settings_file.h"
#include "services/settings_values.h"
#include "services/text.h"
#include "services/translation.h"

namespace nrv {

namespace {

// The settings of `snapshot` back, with the scan-mode messages, after a load
// that could not use its file.
void Restore(TAppSettings& settings, const TSettings& snapshot) {
  settings.SetAllSettings(snapshot);
  settings.SetScanMode(snapshot.FScanMode);
}

// The settings that guard what an action may take away are the user's own: a
// saved scan or a profile is a file anybody may have written (or edited), and
// must never turn content verification or the safety lock off.
void KeepRemovalGuards(TAppSettings& settings, const TSettings& own) {
  settings.SetVerifyFileContents(own.FVerifyFileContents);
  settings.SetDisableSafetyLock(own.FDisableSafetyLock);
}

// The store re-reads only the per-mode entries it already holds; a saved scan
// or profile brings its own for every mode it names.
void LoadModeEntries(TAppSettings& settings, const std::string& block) {
  const TIniFile ini = TIniFile::Parse(block);
  for (const std::string& section : ini.SectionNames()) {
    for (const std::string& line : ini.ReadSectionLines(section)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const std::string value = ini.ReadString(section, key, "");
      if (text::EqualsNoCase(key, "IncludeFolders") || text::EqualsNoCase(key, "ExcludeFolders")) {
        settings.SaveFolders(settings_values::DecodeFolderList(value), section, key);
      } else if (text::EqualsNoCase(key, "IncludeMasks") ||
                 text::EqualsNoCase(key, "ExcludeMasks")) {
        settings.SaveMasks(value, section, key);
      }
    }
  }
}

}  // namespace

std::string LastScanPath(const TAppSettings& settings) {
  std::string folder = settings.SaveResultsDirectory();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + kLastScanFileName;
}

std::string ProposedScanDataFileName(TDateTime moment) {
  return "nrv" + FileNameStamp(moment) + "." + kScanDataExtension;
}

bool SaveScanDataFile(TScanEngine& engine, TAppSettings& settings, const std::string& file_name,
                      std::string* why) {
  try {
    // The block is what the settings file would become: merged into its
    // present text, so the scanners' own sections travel along.
    std::string block;
    if (FileExists(settings.LoadedFileName())) block = ReadWholeFile(settings.LoadedFileName());
    if (block.find('\0') != std::string::npos) block.clear();
    if (!settings.SaveToStream(block)) throw std::runtime_error("The settings cannot be written");
    WriteScanDataFile(file_name, block, engine.GetFiles());
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to save scan", e);
    if (why) *why = e.what();
    return false;
  }
}

bool SaveLastScan(TScanEngine& engine, TAppSettings& settings) {
  if (!settings.AutoSaveResults() || engine.GetStatus() != TScanStatus::ssFinished) return false;
  // The new file replaces the old one only once it is complete, so a failed
  // save keeps the previous last scan.
  return SaveScanDataFile(engine, settings, LastScanPath(settings));
}

std::vector<std::string> LoadScanDataFile(TAppSettings& settings, const std::string& file_name) {
  TScanDataContent content = ReadScanDataFile(file_name);
  if (!content.has_settings) return {};
  const TSettings snapshot = settings.AllSettings();
  settings.LoadFromStream(content.settings_block);
  if (settings.LoadUnusable()) {
    const std::string why = settings.LoadProblem();
    Restore(settings, snapshot);
    throw TDamagedFileError("The settings in the scan data cannot be read: " + why);
  }
  KeepRemovalGuards(settings, snapshot);
  LoadModeEntries(settings, content.settings_block);
  return std::move(content.files);
}

TScanImportData ImportData(TScanEngine& engine, TAppSettings& settings, TImportKind kind,
                           const std::string& file_name, bool* damaged) {
  TScanImportData d;
  if (damaged) *damaged = false;
  try {
    if (kind == TImportKind::ikExcelList) {
      d = ImportScanList(engine, file_name);
    } else if (kind == TImportKind::ikScanData) {
      d.Files = LoadScanDataFile(settings, file_name);
    }
  } catch (const std::exception& e) {
    if (damaged) *damaged = dynamic_cast<const TDamagedFileError*>(&e) != nullptr;
    AppLog().WriteLogException((kind == TImportKind::ikExcelList ? "Failed to import data from "
                                                                 : "Failed to import scan from ") +
                                   file_name,
                               e);
  }
  return d;
}

std::string ImportOutcomeMessage(TImportOutcome outcome, const std::string& reason) {
  switch (outcome) {
    case TImportOutcome::ioRefused:
      return Translate(kImportRefusedText) + (reason.empty() ? "" : "\n" + reason);
    case TImportOutcome::ioNothingToImport:
      return Translate(kNothingToImportText) + " " + Translate(kCheckImportFileText);
    case TImportOutcome::ioFailed:
      return Translate(kImportFailedText) + " " + Translate(kCheckImportFileText);
    case TImportOutcome::ioDamaged:
      return Translate(kDamagedImportFileText);
    case TImportOutcome::ioStarted:
      break;
  }
  return {};
}

namespace {

// Starts the scan of the listed files, or says why it cannot start: the
// engine's StartScan would refuse silently, and an import that reports a
// start with nothing scanned reads as "no duplicates".
TImportOutcome StartListedScan(TScanEngine& engine, const TScanConfig& config,
                               const std::vector<std::string>& files, const std::string& what,
                               std::string* refusal) {
  std::string why;
  if (engine.IsScanRunning()) {
    why = Translate(kScanStillRunningText);
  } else {
    engine.InitializeScan(config);
    why = engine.ScanConfigProblem();
  }
  if (why.empty()) {
    engine.SetFilesToScan(files);
    engine.StartScan();
    if (engine.GetStatus() != TScanStatus::ssIdle) return TImportOutcome::ioStarted;
    why = Translate(kImportRefusedText);
  }
  AppLog().WriteLog(what + " not started: " + why, 1);
  if (refusal) *refusal = why;
  return TImportOutcome::ioRefused;
}

}  // namespace

TImportOutcome ImportSavedScan(TScanEngine& engine, TAppSettings& settings,
                               const std::string& file_name, const TImportConfigProvider& config,
                               std::string* refusal) {
  try {
    bool damaged = false;
    const TScanImportData d =
        ImportData(engine, settings, TImportKind::ikScanData, file_name, &damaged);
    // Nothing of a damaged file is used: no settings, no scan, no action.
    if (damaged) return TImportOutcome::ioDamaged;
    const TScanConfig scan_config = config(d);
    if (d.Files.empty()) {
      AppLog().WriteLog("Import saved scan from (" + file_name + "): no valid entries found", 3);
      return TImportOutcome::ioNothingToImport;
    }
    return StartListedScan(engine, scan_config, d.Files,
                           "Import saved scan from (" + file_name + ")", refusal);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Import saved scan from (" + file_name + ") failed: ", e);
    return TImportOutcome::ioFailed;
  }
}

TImportOutcome ImportFromExcel(TScanEngine& engine, TAppSettings& settings,
                               const std::string& file_name, const TImportConfigProvider& config,
                               std::string* refusal) {
  try {
    bool damaged = false;
    const TScanImportData d =
        ImportData(engine, settings, TImportKind::ikExcelList, file_name, &damaged);
    if (damaged) return TImportOutcome::ioDamaged;
    if (d.IncludePaths.empty() || d.Files.empty()) {
      AppLog().WriteLog("Import scan from Excel (" + file_name + "): no valid entries found", 3);
      return TImportOutcome::ioNothingToImport;
    }
    std::vector<IFolderPtr> folders;
    for (const auto& path : d.IncludePaths) {
      if (auto f = engine.GetFolderByName(path)) folders.push_back(f);
    }
    engine.OptimizeFolders(folders);
    TScanImportData optimal;
    for (const auto& f : folders) optimal.IncludePaths.push_back(f->GetName());
    optimal.Files = d.Files;
    return StartListedScan(engine, config(optimal), d.Files,
                           "Import scan from Excel (" + file_name + ")", refusal);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Import scan from Excel (" + file_name + ") failed: ", e);
    return TImportOutcome::ioFailed;
  }
}

bool SaveScanProfile(TAppSettings& settings, const std::string& file_name) {
  return settings.SaveToFile(file_name);
}

bool LoadScanProfile(TAppSettings& settings, const std::string& file_name) {
  const TSettings snapshot = settings.AllSettings();
  settings.LoadFromFile(file_name);
  if (settings.LoadUnusable()) {
    // A profile that cannot be read must not wipe the user's settings.
    Restore(settings, snapshot);
    return false;
  }
  KeepRemovalGuards(settings, snapshot);
  try {
    LoadModeEntries(settings, ReadWholeFile(file_name));
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to load settings from file: " + file_name, e);
  }
  return true;
}

}  // namespace nrv
