#pragma once
#include <cstdint>

#include "engine/scan_records.h"
#include "services/app_settings.h"

namespace nrv {

// A size limit in bytes from a value and its unit index (0 B, 1 KB, 2 MB,
// 3 GB): the whole part of the value, multiplied by 1024 once per unit step. A value
// that does not fit in 63 bits (or is no number) is taken as the largest size.
int64_t SizeLimitBytes(double value, int32_t index);

// The scan configuration the settings describe (without folders and masks,
// which belong to the scan mode and the window).
TScanConfig ScanConfigFromSettings(const TAppSettings& settings);

}  // namespace nrv
