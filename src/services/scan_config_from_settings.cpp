#include "services/scan_config_from_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nrv {

namespace {

// A size limit from the value and its unit index (0 B, 1 KB, 2 MB, 3 GB).
// A value that does not fit in 63 bits (or is no number) is taken as the
// largest size.
int64_t LimitBytes(float value, int32_t index) {
  const int shift = 10 * std::clamp(index, 0, 3);
  const double whole = std::floor(std::max(0.0f, value));
  if (!(whole < std::ldexp(1.0, 63 - shift))) return INT64_MAX;
  return static_cast<int64_t>(whole) << shift;
}

}  // namespace

TScanConfig ScanConfigFromSettings(const TAppSettings& s) {
  TScanConfig c;
  const auto& limits = s.ScanSettings();
  c.MaxFileSize = limits.FCheckMaxFileSize
                      ? LimitBytes(limits.FMaxFileSizeValue, limits.FMaxFileSizeIndex)
                      : -1;
  c.MinFileSize = limits.FCheckMinFileSize
                      ? LimitBytes(limits.FMinFileSizeValue, limits.FMinFileSizeIndex)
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
