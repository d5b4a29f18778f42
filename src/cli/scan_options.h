#pragma once
#include <string>
#include <vector>

#include "engine/scan_records.h"

namespace nrv::cli {

// What `norvalis-cli scan` was asked to do.
struct TScanOptions {
  std::vector<std::string> folders;
  std::string mode = "sha256";
  std::vector<std::string> exclude;
  std::string min_size, max_size;
  std::string include_masks, exclude_masks;
  std::vector<std::string> ignore;
  bool ignore_given = false;
  bool no_subdirs = false, exclude_container = false, skip_hidden = false, skip_zero = false,
       skip_hardlinks = false, skip_temporary = false, skip_mount_points = false,
       skip_compressed = false, scan_trash = false, scan_system = false, match_name = false,
       match_extension = false, no_cache = false;
  std::string cache_file;
  std::string format = "text";
  // The list for scripts: raw paths, each ended by a NUL.
  bool print0 = false;
  std::string output;
  int log_level = -1;  // -1: as the settings say
  std::string settings_file;
  bool quiet = false;
  // Files written after the scan: "FORMAT:FILE" reports, the checked rows
  // only, a saved scan.
  std::vector<std::string> exports;
  bool export_selected = false;
  std::string save_scan;
  // Music mode: the tags compared ("title,artist"), fingerprints instead of
  // tags, and the similarity in per cent that makes two fingerprints duplicates
  // (-1: as the settings say).
  std::string tags;
  bool fingerprint = false;
  int sensitivity = -1;
};

// The scan mode number of a --mode name; -1 for an unknown name.
int ScanModeOf(const std::string& name);
// The --mode name of a scan mode number (the number itself when it has none).
std::string ScanModeName(int mode);
// "10", "4K", "1.5M", "2G" (powers of 1024). Throws std::invalid_argument for
// anything else, a negative size or one that does not fit in 63 bits.
int64_t ParseSize(const std::string& text);
// The music tags named in a comma-separated list (album, artist, bitrate,
// duration, genre, title, track, year; letter case ignored). Throws
// std::invalid_argument for another name or an empty list.
TMusicScanTags ParseMusicTags(const std::string& list);
// Applies the options over the defaults in `config`. Throws
// std::invalid_argument with a message that names the option at fault (a size
// that is no size, --max-size below --min-size, an unknown tag, or --tags with
// --fingerprint).
void ApplyScanOptions(const TScanOptions& opts, TScanConfig& config);

}  // namespace nrv::cli
