/*
 * Sets up the mode where files match by name alone: each item is a plain local file, two files
 * compare equal when their names do (with or without the extension, as the settings say), and its
 * settings sit in sections of its own.
 */
#include "scanners/scanner_fast.h"

#include "engine/scan_engine.h"
#include "scanners/comparison_steps.h"

namespace nrv {

IFileInfoPtr TScannerFAST::CreateFileItem(const TLocalFolderPtr& folder,
                                          const TLocalEntryInfo& entry) {
  return folder->MakeItem<TLocalFile>(entry);
}

int TScannerFAST::CompareFiles(IFileInfo& left, IFileInfo& right) {
  return CompareNames(left, right, true, engine_.ScanSettings().IncludeExtension);
}

TSettingsInfo TScannerFAST::GetSettingsInfo() {
  auto info = TScannerLocal::GetSettingsInfo();
  info.SectionName = "FAST.Settings";
  info.DataSectionName = "FAST.Settings.Data";
  return info;
}

TScannerFeatures TScannerFAST::SupportedFeatures() {
  auto f = TScannerLocal::SupportedFeatures();
  // Names already decide every match in this mode, so including the file name is no option the
  // user needs.
  f.Exclude(TScannerFeature::sfIncludeFileName);
  return f;
}

}  // namespace nrv
