/*
 * Supplies the program's default preferences. DefaultSettings sets each listed field of TSettings
 * explicitly. It takes the results folder from the documents path, the log folder from
 * DefaultLogDirectory and the ignore list from the platform's system folders. The music and mail
 * records keep their own member defaults. Fields it does not set stay empty: the settings and
 * loaded file names, the folder for moved duplicates, and the per-mode folder and mask maps.
 */
#include "services/settings_types.h"

#include "platform/special_folders.h"
#include "services/app_log.h"

namespace nrv {

// The records' own member defaults are the settings defaults: a record made
// anywhere else in the program starts from the same values.
TMusicScanInfo DefaultMusicScanInfo() {
  return TMusicScanInfo{};
}

TEmailScanInfo DefaultEmailScanInfo() {
  return TEmailScanInfo{};
}

std::string DefaultSaveResultsDirectory() {
  return platform::GetDocumentsPath();
}

TSettings DefaultSettings() {
  TSettings s;
  s.FMaximizeOnStartup = false;
  s.FCheckForUpdates = true;
  s.FDisableSafetyLock = false;
  s.FEnablePreview = true;
  s.FKeepFolderStructure = false;
  s.FAutoSaveResults = false;
  s.FExcludeContainer = false;
  s.FScanSubdirectories = true;
  s.FIncludeHidden = true;
  s.FIncludeFileName = false;
  s.FIncludeExtension = false;
  s.FSkipZeroSize = false;
  s.FSkipSymbolicLinks = false;
  s.FSkipTrash = true;
  s.FSkipTemporary = false;
  s.FSkipJunctionPoints = false;
  s.FSkipHardLinks = false;
  s.FSkipSysAppFolders = true;
  s.FSkipSysFiles = true;
  s.FSkipCompressed = false;
  s.FRemoveEmptyFolders = false;
  s.FRemoveEmptyFiles = false;
  s.FConfirmRemoveResolved = true;
  s.FConfirmClearResults = true;
  s.FConfirmReplace = true;
  s.FShowWelcomeScreen = true;
  s.FCacheFileInfo = true;
  s.FVerifyFileContents = true;
  s.FSaveResultsDirectory = DefaultSaveResultsDirectory();
  s.FScanMode = 0;
  s.FShowTips = true;
  s.FQuickTipsIndex = 0;
  s.FLoggingLevel = 3;
  s.FLoggingMaxDays = 7;
  s.FLogDirectory = DefaultLogDirectory();
  s.FScanSettings.FCheckMaxFileSize = false;
  s.FScanSettings.FCheckMinFileSize = false;
  // Index 1 is KB on the scale 0 B, 1 KB, 2 MB, 3 GB, so a limit the user turns on starts as 0 KB.
  s.FScanSettings.FMaxFileSizeIndex = 1;
  s.FScanSettings.FMaxFileSizeValue = 0;
  s.FScanSettings.FMinFileSizeIndex = 1;
  s.FScanSettings.FMinFileSizeValue = 0;
  s.FScanSettings.FMusicScanInfo = DefaultMusicScanInfo();
  s.FScanSettings.FEmailScanInfo = DefaultEmailScanInfo();
  // The ignore list starts with the platform's system folders, not empty.
  s.FIgnoreList = platform::GetSystemExcludeFolders();
  return s;
}

}  // namespace nrv
