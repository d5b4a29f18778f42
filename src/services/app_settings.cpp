/*
 * Loads and saves the program's preferences as INI text. Fixed preferences are driven by tables
 * that pair a section and key with a TSettings member pointer, so reading and writing walk the
 * same list and cannot drift apart. Loading runs LoadSettings, then LoadFromFile, then
 * LoadFromStream; any failure falls back to the defaults and records why in load_problem_ and
 * load_unusable_. Saving rereads the file as it stands, merges the current values into it and
 * writes it whole, so sections this code does not know survive. Per-mode folder and mask entries
 * are cached in maps keyed by EntryKey and fetched from the loaded file on first request.
 */
#include "services/app_settings.h"

#include <sys/stat.h>

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "engine/message_bus.h"
#include "engine/messages.h"
#include "platform/xdg_paths.h"
#include "services/app_log.h"
#include "services/language_controller.h"
#include "services/product_name.h"
#include "services/settings_file.h"
#include "services/settings_values.h"

namespace nrv {

namespace {

using namespace settings_values;

// Section names of the file; kIgnorePaths is not a section but the one key inside the IgnoreList
// section.
constexpr const char* kFileSearch = "File Search";
constexpr const char* kPreferences = "Preferences";
constexpr const char* kConfirmations = "Confirmations";
constexpr const char* kLogging = "Logging";
constexpr const char* kScanOptions = "ScanOptions";
constexpr const char* kMusic = "Music.Settings";
constexpr const char* kMusicTags = "Music.Settings.Tags";
constexpr const char* kMusicColumns = "Music.Settings.Columns";
constexpr const char* kEmail = "Email.Settings";
constexpr const char* kIgnoreList = "IgnoreList";
constexpr const char* kIgnorePaths = "Paths";

// The language is not a field of TSettings: it belongs to the language controller.
struct TLanguageKey {};
using TMember =
    std::variant<TLanguageKey, bool TSettings::*, int32_t TSettings::*, std::string TSettings::*>;

// One fixed preference: where it sits in the file and what holds it; which variant alternative is
// set decides how it is read and written (bool, integer, text, or the language controller).
struct TFixedKey {
  const char* section;
  const char* key;
  TMember member;
};

// The fixed preferences in the order in which they are written.
const TFixedKey kFixedKeys[] = {
    {kFileSearch, "ScanMode", &TSettings::FScanMode},
    {kFileSearch, "SkipSysAppFolders", &TSettings::FSkipSysAppFolders},
    {kFileSearch, "SkipJunctionPoints", &TSettings::FSkipJunctionPoints},
    {kFileSearch, "SkipHardLinks", &TSettings::FSkipHardLinks},
    {kFileSearch, "SkipTemporary", &TSettings::FSkipTemporary},
    {kFileSearch, "SkipTrash", &TSettings::FSkipTrash},
    {kFileSearch, "SkipSymbolicLinks", &TSettings::FSkipSymbolicLinks},
    {kFileSearch, "SkipZeroSize", &TSettings::FSkipZeroSize},
    {kFileSearch, "SkipSysFiles", &TSettings::FSkipSysFiles},
    {kFileSearch, "SkipCompressed", &TSettings::FSkipCompressed},
    {kFileSearch, "RemoveEmptyFolders", &TSettings::FRemoveEmptyFolders},
    {kFileSearch, "RemoveEmptyFiles", &TSettings::FRemoveEmptyFiles},
    {kFileSearch, "IncludeHidden", &TSettings::FIncludeHidden},
    {kFileSearch, "IncludeFileName", &TSettings::FIncludeFileName},
    {kFileSearch, "IncludeExtension", &TSettings::FIncludeExtension},
    {kFileSearch, "ScanSubdirectories", &TSettings::FScanSubdirectories},
    {kFileSearch, "ExcludeContainer", &TSettings::FExcludeContainer},
    {kFileSearch, "CacheFileInfo", &TSettings::FCacheFileInfo},
    {kPreferences, "Language", TLanguageKey{}},
    {kPreferences, "ShowTips", &TSettings::FShowTips},
    {kPreferences, "QuickTipsIndex", &TSettings::FQuickTipsIndex},
    {kPreferences, "AutoSaveResults", &TSettings::FAutoSaveResults},
    {kPreferences, "SaveResultsDirectory", &TSettings::FSaveResultsDirectory},
    {kPreferences, "DisableSafetyLock", &TSettings::FDisableSafetyLock},
    {kPreferences, "VerifyFileContents", &TSettings::FVerifyFileContents},
    {kPreferences, "CheckForUpdates", &TSettings::FCheckForUpdates},
    {kPreferences, "MaximizeOnStartup", &TSettings::FMaximizeOnStartup},
    {kPreferences, "EnablePreview", &TSettings::FEnablePreview},
    {kPreferences, "KeepFolderStructure", &TSettings::FKeepFolderStructure},
    {kPreferences, "FolderToMoveDups", &TSettings::FFolderToMoveDups},
    {kConfirmations, "ConfirmClearResults", &TSettings::FConfirmClearResults},
    {kConfirmations, "ConfirmRemoveResolved", &TSettings::FConfirmRemoveResolved},
    {kConfirmations, "ConfirmReplace", &TSettings::FConfirmReplace},
    {kConfirmations, "ShowWelcomeScreen", &TSettings::FShowWelcomeScreen},
    {kLogging, "Level", &TSettings::FLoggingLevel},
    {kLogging, "MaxDays", &TSettings::FLoggingMaxDays},
    {kLogging, "Directory", &TSettings::FLogDirectory},
};

// Each key under Music.Settings.Tags maps to one bool member of TMusicScanTags; reading and
// writing both loop over this table.
struct TMusicTagKey {
  const char* key;
  bool TMusicScanTags::*member;
};
const TMusicTagKey kMusicTagKeys[] = {
    {"Album", &TMusicScanTags::FAlbum},     {"Artist", &TMusicScanTags::FArtist},
    {"BitRate", &TMusicScanTags::FBitRate}, {"Duration", &TMusicScanTags::FDuration},
    {"Genre", &TMusicScanTags::FGenre},     {"Title", &TMusicScanTags::FTitle},
    {"Track", &TMusicScanTags::FTrack},     {"Year", &TMusicScanTags::FYear},
};

// The same key names as the tags, but under Music.Settings.Columns and bound to TMusicScanColumns.
struct TMusicColumnKey {
  const char* key;
  bool TMusicScanColumns::*member;
};
const TMusicColumnKey kMusicColumnKeys[] = {
    {"Album", &TMusicScanColumns::Album},     {"Artist", &TMusicScanColumns::Artist},
    {"BitRate", &TMusicScanColumns::BitRate}, {"Duration", &TMusicScanColumns::Duration},
    {"Genre", &TMusicScanColumns::Genre},     {"Title", &TMusicScanColumns::Title},
    {"Track", &TMusicScanColumns::Track},     {"Year", &TMusicScanColumns::Year},
};

// Each key under Email.Settings maps to one bool member of TEmailScanInfo.
struct TEmailKey {
  const char* key;
  bool TEmailScanInfo::*member;
};
const TEmailKey kEmailKeys[] = {
    {"Attachments", &TEmailScanInfo::FAttachments},   {"BodySize", &TEmailScanInfo::FBodySize},
    {"Content", &TEmailScanInfo::FContent},           {"From", &TEmailScanInfo::FFrom},
    {"TimeReceived", &TEmailScanInfo::FTimeReceived}, {"TimeSent", &TEmailScanInfo::FTimeSent},
    {"Subject", &TEmailScanInfo::FSubject},           {"To", &TEmailScanInfo::FTo},
};

// The map key of FFolders and FMasks: section and name joined by kSettingsKeySeparator;
// SplitEntryKey takes it apart again when the entry is written or reread.
std::string EntryKey(const std::string& section, const std::string& name) {
  return section + kSettingsKeySeparator + name;
}

void SplitEntryKey(const std::string& entry, std::string& section, std::string& name) {
  // With no separator the whole entry becomes the section and the name is empty.
  size_t sep = entry.find(kSettingsKeySeparator);
  section = entry.substr(0, sep);
  name = sep == std::string::npos ? std::string() : entry.substr(sep + 3);
}

// The file's text as UTF-8. The program writes UTF-8; a file saved by an editor
// as UTF-16 (with its byte-order mark) is read as well.
std::string SettingsText(const std::string& content) {
  // A UTF-16 file is recognised only by its byte-order mark; text shorter than two bytes, or
  // without a mark, is returned unchanged.
  const bool le = content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE';
  const bool be = content.size() >= 2 && content[0] == '\xFE' && content[1] == '\xFF';
  if (!le && !be) return content;
  std::u16string units;
  units.reserve(content.size() / 2);
  // Starts at 2 to skip the mark; each pair of bytes forms one code unit, e.g. FF FE 41 00 gives
  // 0x0041 and FE FF 00 41 gives 0x0041 as well.
  for (size_t i = 2; i + 1 < content.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(content[le ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(content[le ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(lo | hi << 8));
  }
  std::string text;
  // ICU converts the collected code units into UTF-8 in one call.
  icu::UnicodeString(units.data(), static_cast<int32_t>(units.size())).toUTF8String(text);
  // An odd byte left over is the half of a character that was cut off.
  if (content.size() % 2 != 0) text += '\xFF';
  return text;
}

// A settings file is text; a NUL byte means something else sits under its name.
TIniFile ParseSettingsText(const std::string& content) {
  // The NUL check runs on the converted text, so a UTF-16 file without a byte-order mark (ASCII
  // letters followed by zero bytes) is rejected as binary.
  const std::string text = SettingsText(content);
  if (text.find('\0') != std::string::npos) {
    // Callers rely on this exception: LoadFromStream and SaveToStream catch it, and ReadLoadedFile
    // lets it reach the catch of GetFolders, GetMasks and the scan-data methods.
    throw std::runtime_error("The file holds binary data, not settings text");
  }
  return TIniFile::Parse(text);
}

// The program ends every line it writes; a file whose last line has no end
// was cut off (a full disk, a crash while it was copied).
bool LooksCutOff(const std::string& content) {
  // Empty text counts as whole; only the last byte is checked, so LF and CR LF endings both pass,
  // while the 0xFF that SettingsText appends for an odd byte always marks the file as cut off.
  const std::string text = SettingsText(content);
  return !text.empty() && text.back() != '\n';
}

// A size limit as the main window turns it into bytes (the value shifted left
// by ten bits per unit step) must fit in 63 bits; anything else is the default.
float SaneSizeValue(float value, int32_t index, float def) {
  // NaN, infinities and negative values are rejected first, since floor and the comparison below
  // would not catch them.
  if (!std::isfinite(value) || value < 0) return def;
  // The unit index is clamped to 0..3, so an index of 7 read from the file is measured as 3 here
  // (shift 30).
  const int shift = 10 * std::clamp(index, 0, 3);
  // Limit is 2^(63-shift): with index 1 it is 2^53, so 2^53 itself gives the default; with index 3
  // the value 8589934591.5 floors below 2^33 and is kept.
  if (std::floor(value) >= std::ldexp(1.0, 63 - shift)) return def;
  return value;
}

bool IsFolder(const std::string& path) {
  // stat follows symbolic links, so a link to a folder counts as a folder.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DefaultSettingsFileName() {
  // The file is named after the product inside a folder of the same name under the XDG config
  // home.
  return platform::XdgConfigHome() + kProductName + "/" + kProductName + ".appsettings";
}

// Only the file name is set: until LoadSettings or ResetToDefaults runs, every other field is that
// of a default-constructed TSettings, not of DefaultSettings().
TAppSettings::TAppSettings() {
  FCurrentSettings.FSettingsFileName = DefaultSettingsFileName();
}

void TAppSettings::ProcessCommandLine(const std::vector<std::string>& args) {
  // Each call starts over, so arguments of an earlier call are dropped.
  FExternalPaths.clear();
  for (const std::string& arg : args) {
    // Only "-" marks an option here: "/" starts every absolute path.
    if (arg.empty() || arg[0] == '-') continue;
    // Anything that is not an existing folder (a file, a missing path) is dropped silently; a
    // relative path is checked against the current directory.
    if (IsFolder(arg)) FExternalPaths.push_back(arg);
  }
}

std::vector<std::string> TAppSettings::ExternalPaths() {
  std::vector<std::string> out;
  // Swapping hands the list out and leaves the member empty, so a second call returns nothing and
  // HasExternalPaths() turns false.
  out.swap(FExternalPaths);
  return out;
}

void TAppSettings::SetSettingsFileName(const std::string& file_name) {
  FCurrentSettings.FSettingsFileName = file_name;
}

void TAppSettings::SetScanMode(int32_t mode) {
  // Both messages are sent even when the mode does not change; listeners of csmBefore still see
  // the old mode.
  MessageBus().Publish(TChangeScanModeMessage{TChangeScanModeEvent::csmBefore});
  FCurrentSettings.FScanMode = mode;
  MessageBus().Publish(TChangeScanModeMessage{TChangeScanModeEvent::csmAfter});
}

std::string TAppSettings::CurrentLanguage() const {
  return LanguageController().CurrentLanguage();
}

void TAppSettings::SetCurrentLanguage(const std::string& code) {
  LanguageController().SetCurrentLanguage(code);
}

void TAppSettings::LoadSettings() {
  load_problem_.clear();
  load_unusable_ = false;
  struct stat st {};
  // A missing file is no problem: the defaults are set and load_problem_ stays empty.
  if (FileExists(SettingsFileName())) {
    LoadFromFile(SettingsFileName());
  } else if (stat(SettingsFileName().c_str(), &st) == 0) {
    // A folder (or a device) under the file's name: never opened, it could block.
    const std::string why = S_ISDIR(st.st_mode) ? "Is a folder" : "Not a regular file";
    AppLog().WriteLogException("Failed to load settings from file: " + SettingsFileName(),
                               std::runtime_error(why));
    load_problem_ = "cannot read the settings file " + SettingsFileName() + ": " + why;
    load_unusable_ = true;
    ResetToDefaults();
  } else {
    ResetToDefaults();
  }
}

// The state is cleared here as well, since LoadFromFile can also be called directly.
void TAppSettings::LoadFromFile(const std::string& file_name) {
  load_problem_.clear();
  load_unusable_ = false;
  std::string content;
  try {
    content = ReadWholeFile(file_name);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to load settings from file: " + file_name, e);
    load_problem_ = "cannot read the settings file " + file_name + ": " + e.what();
    load_unusable_ = true;
    // Nothing was read: the defaults, not the empty fields of a fresh object.
    ResetToDefaults();
    return;
  }
  LoadFromStream(content);
  // LoadFromStream has already reset to the defaults; only the file's name is added to its
  // message.
  if (load_unusable_) {
    load_problem_ = "cannot use the settings file " + file_name + ": " + load_problem_;
    return;  // a file that could not be parsed is no source for the per-mode entries
  }
  // Recorded only after a successful parse; later lazy lookups of folders, masks and scan data
  // read this file.
  FCurrentSettings.FLoadedFileName = file_name;
  // A cut-off file still counts as loaded and load_unusable_ stays false; only the warning is set.
  if (LooksCutOff(content)) {
    // What is there is used; the rest keeps its defaults.
    load_problem_ = "the settings file " + file_name +
                    " ends in the middle of a line and may be cut off; values it lacks keep "
                    "their defaults";
    AppLog().WriteLog("Settings file may be cut off: " + file_name, 2);
  }
}

void TAppSettings::LoadFromStream(const std::string& content) {
  load_unusable_ = false;
  try {
    const TIniFile ini = ParseSettingsText(content);
    // Folders given on the command line force scan mode 0 whatever the file says; the mode is set
    // first and through SetScanMode, so its messages go out before the other values change.
    SetScanMode(FExternalPaths.empty() ? ReadInt(ini, kFileSearch, "ScanMode", 0) : 0);
    ReadFixedPreferences(ini);

    // A present section, even with an empty Paths value, replaces the list; only a missing section
    // brings back the default list.
    if (ini.SectionExists(kIgnoreList)) {
      FCurrentSettings.FIgnoreList =
          DecodeFolderList(ini.ReadString(kIgnoreList, kIgnorePaths, ""));
    } else {
      FCurrentSettings.FIgnoreList = DefaultSettings().FIgnoreList;
    }

    TScanSettings& scan = FCurrentSettings.FScanSettings;
    // Only entries already in the maps are refreshed from the text, and an entry the text lacks
    // becomes empty; no new entries are added here.
    for (auto& [entry, folders] : scan.FFolders) {
      std::string section, name;
      SplitEntryKey(entry, section, name);
      folders = DecodeFolderList(ini.ReadString(section, name, ""));
    }
    for (auto& [entry, masks] : scan.FMasks) {
      std::string section, name;
      SplitEntryKey(entry, section, name);
      masks = ini.ReadString(section, name, "");
    }

    scan.FCheckMaxFileSize = ReadBool(ini, kScanOptions, "CheckMaxFileSize", false);
    scan.FCheckMinFileSize = ReadBool(ini, kScanOptions, "CheckMinFileSize", false);
    // Each index is read before its value, so SaneSizeValue checks the value against the loaded
    // unit; a value out of range becomes 0.
    scan.FMaxFileSizeIndex = ReadInt(ini, kScanOptions, "MaxFileSizeIndex", 1);
    scan.FMaxFileSizeValue = SaneSizeValue(ReadFloat(ini, kScanOptions, "MaxFileSizeValue", 0),
                                           scan.FMaxFileSizeIndex, 0);
    scan.FMinFileSizeIndex = ReadInt(ini, kScanOptions, "MinFileSizeIndex", 1);
    scan.FMinFileSizeValue = SaneSizeValue(ReadFloat(ini, kScanOptions, "MinFileSizeValue", 0),
                                           scan.FMinFileSizeIndex, 0);

    // Every music and email key falls back to its own default, so a file missing some of them
    // keeps the others.
    const TMusicScanInfo music_def = DefaultMusicScanInfo();
    TMusicScanInfo& music = scan.FMusicScanInfo;
    music.FSimilarityThreshold =
        ReadInt(ini, kMusic, "SimilarityThreshold", music_def.FSimilarityThreshold);
    music.FUseFingerprint = ReadBool(ini, kMusic, "UseFingerprint", music_def.FUseFingerprint);
    for (const auto& k : kMusicTagKeys) {
      music.FTags.*k.member = ReadBool(ini, kMusicTags, k.key, music_def.FTags.*k.member);
    }
    for (const auto& k : kMusicColumnKeys) {
      music.FColumns.*k.member = ReadBool(ini, kMusicColumns, k.key, music_def.FColumns.*k.member);
    }
    const TEmailScanInfo email_def = DefaultEmailScanInfo();
    for (const auto& k : kEmailKeys) {
      scan.FEmailScanInfo.*k.member = ReadBool(ini, kEmail, k.key, email_def.*k.member);
    }
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to load settings", e);
    load_problem_ = e.what();
    load_unusable_ = true;
    ResetToDefaults();
  }
}

void TAppSettings::ReadFixedPreferences(const TIniFile& ini) {
  const TSettings def = DefaultSettings();
  for (const TFixedKey& k : kFixedKeys) {
    if (auto* b = std::get_if<bool TSettings::*>(&k.member)) {
      // *b is the member pointer and .* applies it, so the same line serves every bool entry of
      // the table.
      FCurrentSettings.** b = ReadBool(ini, k.section, k.key, def.**b);
    } else if (auto* i = std::get_if<int32_t TSettings::*>(&k.member)) {
      // Skipped because LoadFromStream sets the mode through SetScanMode before this runs; reading
      // it here would bypass the messages and the command-line rule.
      if (*i == &TSettings::FScanMode) continue;  // read first, through SetScanMode
      FCurrentSettings.** i = ReadInt(ini, k.section, k.key, def.**i);
    } else if (auto* s = std::get_if<std::string TSettings::*>(&k.member)) {
      FCurrentSettings.** s = ini.ReadString(k.section, k.key, def.**s);
    } else {
      // A missing Language key passes empty text to the language controller.
      LanguageController().SetCurrentLanguage(ini.ReadString(k.section, k.key, ""));
    }
  }
  // The log creates its folder itself when it first writes, so a folder that
  // cannot be made here is no reason to stop reading the settings.
  try {
    CreateFolders(FCurrentSettings.FLogDirectory);
  } catch (const std::exception&) {
  }
}

// The language is not in TSettings, so it stays with the language controller; the ignore list,
// scan options, music and email settings do return to their defaults.
void TAppSettings::ResetPreferences() {
  TSettings def = DefaultSettings();
  def.FFolderToMoveDups = FCurrentSettings.FFolderToMoveDups;
  // Moving out of FCurrentSettings is fine because the whole object is replaced four lines below.
  def.FScanSettings.FFolders = std::move(FCurrentSettings.FScanSettings.FFolders);
  def.FScanSettings.FMasks = std::move(FCurrentSettings.FScanSettings.FMasks);
  def.FSettingsFileName = FCurrentSettings.FSettingsFileName;
  def.FLoadedFileName = FCurrentSettings.FLoadedFileName;
  def.FScanMode = FCurrentSettings.FScanMode;
  FCurrentSettings = std::move(def);
}

void TAppSettings::ResetToDefaults() {
  ResetPreferences();
  // Unlike ResetPreferences, the mode goes to 0 through SetScanMode, with its messages.
  SetScanMode(0);
}

bool TAppSettings::SaveSettings() {
  // A read-only store makes SaveToFile return false; the || turns that into success, so only a
  // real write failure reports false.
  return SaveToFile(SettingsFileName()) || read_only_;
}

bool TAppSettings::SaveToFile(const std::string& file_name) {
  save_problem_.clear();
  if (read_only_) return false;
  try {
    std::string content;
    // The current file is the base of the merge; with no file, the text starts empty and a fresh
    // file is built.
    if (FileExists(file_name)) {
      content = ReadWholeFile(file_name);
      // Such content would make ParseSettingsText throw, so it is dropped and the file rebuilt
      // from the values alone.
      if (content.find('\0') != std::string::npos) {
        AppLog().WriteLog("Replacing a settings file that holds no settings text: " + file_name, 2);
        content.clear();
      }
    }
    if (!SaveToStream(content)) {
      save_problem_ = "the settings text could not be built";
      return false;
    }
    // Reached only once the whole text was built, so a failure while building leaves the old file
    // as it was.
    WriteFileAtomically(file_name, content);
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to save settings to file: " + file_name, e);
    save_problem_ = e.what();
    return false;
  }
}

bool TAppSettings::SaveToStream(std::string& content) {
  try {
    // A parse error throws before content is assigned, so the caller's text stays unchanged on
    // failure.
    TIniFile ini = ParseSettingsText(content);
    WriteFixedPreferences(ini);
    // An empty ignore list writes nothing here; whatever the file already holds under that key is
    // left in place.
    if (!FCurrentSettings.FIgnoreList.empty()) {
      ini.WriteString(kIgnoreList, kIgnorePaths, EncodeFolderList(FCurrentSettings.FIgnoreList));
    }
    // Only entries held in memory are written, window states among the masks; entries never asked
    // for keep the file's text.
    for (const auto& [entry, folders] : FCurrentSettings.FScanSettings.FFolders) {
      std::string section, name;
      SplitEntryKey(entry, section, name);
      ini.WriteString(section, name, EncodeFolderList(folders));
    }
    for (const auto& [entry, masks] : FCurrentSettings.FScanSettings.FMasks) {
      std::string section, name;
      SplitEntryKey(entry, section, name);
      ini.WriteString(section, name, masks);
    }
    content = ini.ToText();
    return true;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to save settings", e);
    return false;
  }
}

void TAppSettings::WriteFixedPreferences(TIniFile& ini) const {
  for (const TFixedKey& k : kFixedKeys) {
    if (auto* b = std::get_if<bool TSettings::*>(&k.member)) {
      WriteBool(ini, k.section, k.key, FCurrentSettings.**b);
    } else if (auto* i = std::get_if<int32_t TSettings::*>(&k.member)) {
      // The scan mode is written through this table, even though reading skips it.
      WriteInt(ini, k.section, k.key, FCurrentSettings.**i);
    } else if (auto* s = std::get_if<std::string TSettings::*>(&k.member)) {
      ini.WriteString(k.section, k.key, FCurrentSettings.**s);
    } else {
      // The language comes from the language controller, not from TSettings.
      ini.WriteString(k.section, k.key, CurrentLanguage());
    }
  }
  const TScanSettings& scan = FCurrentSettings.FScanSettings;
  WriteBool(ini, kScanOptions, "CheckMaxFileSize", scan.FCheckMaxFileSize);
  WriteBool(ini, kScanOptions, "CheckMinFileSize", scan.FCheckMinFileSize);
  WriteFloat(ini, kScanOptions, "MinFileSizeValue", scan.FMinFileSizeValue);
  WriteFloat(ini, kScanOptions, "MaxFileSizeValue", scan.FMaxFileSizeValue);
  WriteInt(ini, kScanOptions, "MinFileSizeIndex", scan.FMinFileSizeIndex);
  WriteInt(ini, kScanOptions, "MaxFileSizeIndex", scan.FMaxFileSizeIndex);

  const TMusicScanInfo& music = scan.FMusicScanInfo;
  WriteInt(ini, kMusic, "SimilarityThreshold", music.FSimilarityThreshold);
  WriteBool(ini, kMusic, "UseFingerprint", music.FUseFingerprint);
  for (const auto& k : kMusicTagKeys) WriteBool(ini, kMusicTags, k.key, music.FTags.*k.member);
  for (const auto& k : kMusicColumnKeys) {
    WriteBool(ini, kMusicColumns, k.key, music.FColumns.*k.member);
  }
  for (const auto& k : kEmailKeys) WriteBool(ini, kEmail, k.key, scan.FEmailScanInfo.*k.member);
}

bool TAppSettings::ReadLoadedFile(TIniFile& ini) const {
  const std::string& file = FCurrentSettings.FLoadedFileName;
  // False when nothing was loaded or the loaded file has since disappeared; the file is reread
  // from disk on every call, so changes made by SaveScanData are seen.
  if (file.empty() || !FileExists(file)) return false;
  ini = ParseSettingsText(ReadWholeFile(file));
  return true;
}

std::vector<std::string> TAppSettings::GetFolders(const std::string& section,
                                                  const std::string& name) {
  try {
    const auto& folders = FCurrentSettings.FScanSettings.FFolders;
    // Memory first: once cached, later changes to the file are not seen during this run.
    if (auto it = folders.find(EntryKey(section, name)); it != folders.end()) return it->second;
    TIniFile ini;
    if (!ReadLoadedFile(ini)) return {};
    // A key the file lacks gives an empty list, which is cached as well.
    std::vector<std::string> list = DecodeFolderList(ini.ReadString(section, name, ""));
    // Caching the file's value makes the next save write it back.
    SaveFolders(list, section, name);
    return list;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to get folders from settigs", e);
    return {};
  }
}

void TAppSettings::SaveFolders(const std::vector<std::string>& folders, const std::string& section,
                               const std::string& name) {
  FCurrentSettings.FScanSettings.FFolders[EntryKey(section, name)] = folders;
}

std::string TAppSettings::GetMasks(const std::string& section, const std::string& name) {
  try {
    const auto& masks = FCurrentSettings.FScanSettings.FMasks;
    // Same order as GetFolders: the map, then the loaded file, whose value is cached; with no
    // loaded file, empty text and nothing cached.
    if (auto it = masks.find(EntryKey(section, name)); it != masks.end()) return it->second;
    TIniFile ini;
    if (!ReadLoadedFile(ini)) return {};
    std::string value = ini.ReadString(section, name, "");
    SaveMasks(value, section, name);
    return value;
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to get masks from settigs", e);
    return {};
  }
}

void TAppSettings::SaveMasks(const std::string& masks, const std::string& section,
                             const std::string& name) {
  FCurrentSettings.FScanSettings.FMasks[EntryKey(section, name)] = masks;
}

// The window's layout rides on the same entries as the masks: kept in memory
// once asked for or set, merged into the file on every save, left in the file
// as they are otherwise.
std::string TAppSettings::GetWindowState(const std::string& name) {
  // Window layout values are stored in the masks map under the section Window.
  return GetMasks("Window", name);
}

void TAppSettings::SetWindowState(const std::string& name, const std::string& value) {
  SaveMasks(value, "Window", name);
}

// Not cached: every call parses the loaded file again.
std::vector<std::string> TAppSettings::GetScanData(const std::string& section_name) {
  try {
    TIniFile ini;
    if (!ReadLoadedFile(ini)) return {};
    return ini.ReadSectionLines(section_name);
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to get scan data from settigs", e);
    return {};
  }
}

void TAppSettings::SaveScanData(const std::vector<std::string>& data,
                                const std::string& section_name) {
  // The read-only flag covers this direct write as well.
  if (read_only_) return;
  try {
    TIniFile ini;
    if (!ReadLoadedFile(ini)) return;
    for (const std::string& line : data) {
      // Split at the first '=': "a=b=c" gives key "a" and value "b=c"; a line without '=' becomes
      // a key with an empty value.
      size_t eq = line.find('=');
      ini.WriteString(section_name, line.substr(0, eq),
                      eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
    // Writes the loaded file, not SettingsFileName(), and independently of SaveSettings; keys of
    // the section absent from `data` stay.
    WriteFileAtomically(FCurrentSettings.FLoadedFileName, ini.ToText());
  } catch (const std::exception& e) {
    AppLog().WriteLogException("Failed to save scan data to settigs", e);
  }
}

TAppSettings& AppSettings() {
  // Allocated once and never deleted, so no destructor runs at process exit.
  static TAppSettings* settings = new TAppSettings();
  return *settings;
}

}  // namespace nrv
