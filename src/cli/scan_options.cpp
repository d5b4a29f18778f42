/*
 * Turns the scan command's text options into engine settings: mode names into numbers and back,
 * sizes with K, M or G into bytes, a tag list into music tag flags, and all of them over a
 * TScanConfig that already holds the settings' values. Every parsing error is thrown as
 * std::invalid_argument. SizeOption rewords ParseSize's message so that it names the option, and
 * ApplyScanOptions lets the exceptions pass to its caller.
 */
#include "cli/scan_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace nrv::cli {

int ScanModeOf(const std::string& name) {
  if (name == "sha256") return 0;
  if (name == "bytes") return 1;
  if (name == "name") return 2;
  if (name == "music") return 3;
  if (name == "mail") return 4;
  if (name == "folders") return 5;
  return -1;
}

std::string ScanModeName(int mode) {
  // The names go through ScanModeOf, so both directions come from one list; a mode with no name,
  // such as 9, gives "9".
  for (const char* name : {"sha256", "bytes", "name", "music", "mail", "folders"}) {
    if (ScanModeOf(name) == mode) return name;
  }
  return std::to_string(mode);
}

int64_t ParseSize(const std::string& text) {
  // Digits with an optional fraction and exponent; no sign, no spaces, no
  // "inf" or "nan", nothing after the unit.
  const bool starts_with_digit = !text.empty() && text[0] >= '0' && text[0] <= '9';
  char* end = nullptr;
  // Only text that starts with a digit reaches strtod, which shuts out signs, spaces, ".5", "inf"
  // and "nan"; otherwise end stays null.
  const double value = starts_with_digit ? std::strtod(text.c_str(), &end) : 0.0;
  // Decimal only: strtod would also take hexadecimal numbers.
  const bool decimal = end != nullptr && text.find_first_not_of("0123456789.eE+-") >=
                                             static_cast<size_t>(end - text.c_str());
  if (!starts_with_digit || end == text.c_str() || !decimal) {
    throw std::invalid_argument("'" + text + "' is not a size");
  }
  const std::string suffix = end;
  double factor = 1;
  if (suffix == "K" || suffix == "k") {
    factor = 1024.0;
  } else if (suffix == "M" || suffix == "m") {
    factor = 1024.0 * 1024;
  } else if (suffix == "G" || suffix == "g") {
    factor = 1024.0 * 1024 * 1024;
  } else if (!suffix.empty()) {
    throw std::invalid_argument("unknown size unit '" + suffix + "' in '" + text + "'");
  }
  // For example, "1.5M" gives 1.5 × 1048576 = 1572864. A fraction of a byte is cut off by the
  // cast, so "1.5" is 1.
  const double bytes = value * factor;
  // 2^63 itself does not fit: the largest size is 2^63 - 1.
  if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0) {
    throw std::invalid_argument("'" + text + "' is too large");
  }
  return static_cast<int64_t>(bytes);
}

TMusicScanTags ParseMusicTags(const std::string& list) {
  static const std::pair<const char*, bool TMusicScanTags::*> kNames[] = {
      {"album", &TMusicScanTags::FAlbum},     {"artist", &TMusicScanTags::FArtist},
      {"bitrate", &TMusicScanTags::FBitRate}, {"duration", &TMusicScanTags::FDuration},
      {"genre", &TMusicScanTags::FGenre},     {"title", &TMusicScanTags::FTitle},
      {"track", &TMusicScanTags::FTrack},     {"year", &TMusicScanTags::FYear}};
  TMusicScanTags tags;
  // Every tag starts false, so only the tags named in the list are compared.
  for (const auto& [name, member] : kNames) tags.*member = false;
  size_t start = 0;
  // The <= lets the text after the last comma be read. It also makes an empty list or a trailing
  // comma yield an empty word, which fails as no tag.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string word = list.substr(start, comma - start);
    for (auto& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    bool known = false;
    for (const auto& [name, member] : kNames) {
      // This sets the member and known together, and naming a tag twice does no harm.
      if (word == name) tags.*member = known = true;
    }
    if (!known) {
      throw std::invalid_argument("invalid value for --tags: '" + word +
                                  "' is no tag (album, artist, bitrate, duration, genre, title, "
                                  "track or year, separated by commas)");
    }
    start = comma + 1;
  }
  return tags;
}

namespace {

int64_t SizeOption(const char* name, const std::string& text) {
  try {
    return ParseSize(text);
  } catch (const std::invalid_argument& e) {
    // For example, --min-size 5X becomes "invalid value for --min-size: unknown size unit 'X' in
    // '5X' (a number of bytes, ...)".
    throw std::invalid_argument(std::string("invalid value for ") + name + ": " + e.what() +
                                " (a number of bytes, optionally followed by K, M or G)");
  }
}

}  // namespace

void ApplyScanOptions(const TScanOptions& o, TScanConfig& c) {
  c.IncludePaths = o.folders;
  c.ExcludePaths = o.exclude;
  if (!o.min_size.empty()) c.MinFileSize = SizeOption("--min-size", o.min_size);
  if (!o.max_size.empty()) c.MaxFileSize = SizeOption("--max-size", o.max_size);
  // The check runs after both sizes are parsed, so either may come from the settings, and a
  // negative value is left out of it. For example, 1M in the settings with --max-size 4K reports
  // 4096 bytes below 1048576 bytes in the settings.
  if (c.MinFileSize >= 0 && c.MaxFileSize >= 0 && c.MaxFileSize < c.MinFileSize) {
    auto source = [](const std::string& given) { return given.empty() ? " in the settings" : ""; };
    throw std::invalid_argument("--max-size (" + std::to_string(c.MaxFileSize) + " bytes" +
                                source(o.max_size) + ") is below --min-size (" +
                                std::to_string(c.MinFileSize) + " bytes" + source(o.min_size) +
                                ")");
  }
  if (!o.include_masks.empty()) c.IncludeMasks = o.include_masks;
  if (!o.exclude_masks.empty()) c.ExcludeMasks = o.exclude_masks;
  // When the option was given, even an empty list replaces the settings' list.
  if (o.ignore_given) c.IgnoreList = o.ignore;
  // Each flag changes its setting only when given; an absent flag leaves the settings' value.
  if (o.no_subdirs) c.ScanSubdirectories = false;
  if (o.exclude_container) c.ExcludeContainer = true;
  if (o.skip_hidden) c.IncludeHidden = false;
  if (o.skip_zero) c.SkipZeroSize = true;
  if (o.skip_hardlinks) c.SkipHardLinks = true;
  if (o.skip_temporary) c.SkipTemporary = true;
  if (o.skip_mount_points) c.SkipJunctionPoints = true;
  if (o.skip_compressed) c.SkipCompressed = true;
  if (o.scan_trash) c.SkipTrash = false;
  if (o.scan_system) {
    c.SkipSysAppFolders = false;
    c.SkipSysFiles = false;
  }
  if (o.match_name) c.IncludeFileName = true;
  if (o.match_extension) c.IncludeExtension = true;
  if (o.no_cache) c.CacheFileInfo = false;
  // This conflict is checked before the tags are applied. A throw anywhere leaves the fields set
  // before it already changed in config.
  if (!o.tags.empty() && o.fingerprint) {
    throw std::invalid_argument("--tags and --fingerprint exclude each other");
  }
  if (!o.tags.empty()) {
    c.MusicScanSettings.FTags = ParseMusicTags(o.tags);
    c.MusicScanSettings.FUseFingerprint = false;
  }
  if (o.fingerprint) c.MusicScanSettings.FUseFingerprint = true;
  // A sensitivity of -1 keeps the settings' threshold.
  if (o.sensitivity >= 0) c.MusicScanSettings.FSimilarityThreshold = o.sensitivity;
}

}  // namespace nrv::cli
