// Excel lists (.xls) as the import reads them: the workbook module opens the
// file in a child process and the import walks the sheets it returns.
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "fuzz_input_file.h"
#include "scanners/register_scan_modes.h"
#include "services/app_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nrv::TScanEngine* engine = [] {
    nrv::AppLog().Initialize(nrv::fuzz::InputFolder(), 0, nrv::TLogLevel::None);
    auto* e = new nrv::TScanEngine;
    nrv::RegisterScanModes(*e);
    return e;
  }();
  const std::string path = nrv::fuzz::WriteInput(data, size, "input.xls");
  try {
    nrv::ImportScanList(*engine, path);
  } catch (const std::exception&) {
  }
  return 0;
}
