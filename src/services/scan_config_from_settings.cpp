/*
 * Turns saved settings into a scan configuration: each size limit becomes bytes from a value and a
 * unit, or -1 when the limit is not checked, and the other options are copied one to one.
 */
#include "services/scan_config_from_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nrv {

int64_t SizeLimitBytes(double value, int32_t index) {
  // Each unit step is ten bits: index 2 (MB) gives shift 20. An index outside 0..3 is clamped, so
  // 7 is treated as GB.
  const int shift = 10 * std::clamp(index, 0, 3);
  // A negative value becomes 0 and fractions are dropped: 1.5 with index 3 gives 1 << 30.
  const double whole = std::floor(std::max(0.0, value));
  // The result must stay below 2^63: with shift 30, a value of 2^33 or more, or an infinite one,
  // gives INT64_MAX.
  if (!(whole < std::ldexp(1.0, 63 - shift))) return INT64_MAX;
  return static_cast<int64_t>(whole) << shift;
}

TScanConfig ScanConfigFromSettings(const TAppSettings& s) {
  TScanConfig c;
  const auto& limits = s.ScanSettings();
  // -1 marks a limit that is not checked.
  c.MaxFileSize = limits.FCheckMaxFileSize
                      ? SizeLimitBytes(limits.FMaxFileSizeValue, limits.FMaxFileSizeIndex)
                      : -1;
  c.MinFileSize = limits.FCheckMinFileSize
                      ? SizeLimitBytes(limits.FMinFileSizeValue, limits.FMinFileSizeIndex)
                      : -1;
  c.SkipSysAppFolders = s.SkipSysAppFolders();
  c.SkipJunctionPoints = s.SkipJunctionPoints();
  c.SkipTemporary = s.SkipTemporary();
  c.SkipTrash = s.SkipTrash();
  c.SkipSymbolicLinks = s.SkipSymbolicLinks();
  c.SkipHardLinks = s.SkipHardLinks();
  c.SkipZeroSize = s.SkipZeroSize();
  c.SkipSysFiles = s.SkipSysFiles();
  c.SkipCompressed = s.SkipCompressed();
  c.IncludeHidden = s.IncludeHidden();
  c.IncludeFileName = s.IncludeFileName();
  c.IncludeExtension = s.IncludeExtension();
  c.RemoveEmptyFolders = s.RemoveEmptyFolders();
  c.RemoveEmptyFiles = s.RemoveEmptyFiles();
  c.ScanSubdirectories = s.ScanSubdirectories();
  c.ExcludeContainer = s.ExcludeContainer();
  c.CacheFileInfo = s.CacheFileInfo();
  c.VerifyFileContents = s.VerifyFileContents();
  c.IgnoreList = s.IgnoreList();
  c.MusicScanSettings = limits.FMusicScanInfo;
  c.EmailScanSettings = limits.FEmailScanInfo;
  return c;
}

}  // namespace nrv
