// Saved scans (.scandata, .nrvssc): the zlib stream, the settings block with
// its length and the list of names, then the settings the block replaces.
#include "engine/saved_scans.h"
#include "engine/scan_data_file.h"
#include "fuzz_input_file.h"
#include "services/app_log.h"
#include "services/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    nrv::AppLog().Initialize(nrv::fuzz::InputFolder(), 0, nrv::TLogLevel::None);
    return true;
  }();
  (void)quiet;
  const std::string path = nrv::fuzz::WriteInput(data, size, "input.scandata");
  nrv::TAppSettings settings;
  settings.ResetToDefaults();
  try {
    const std::vector<std::string> files = nrv::LoadScanDataFile(settings, path);
    for (const std::string& name : files) {
      if (name.empty() || name[0] != '/') __builtin_trap();  // only full names come out
    }
  } catch (const std::exception&) {
  }
  return 0;
}
