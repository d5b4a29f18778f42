/*
 * Looks up the workbook module's entry-point table and passes on the loader's failure reason.
 */
#include "engine/workbook_backend.h"

#include "platform/modules.h"

namespace nrv {

const TWorkbookBackend* WorkbookBackend(std::string& why) {
  return static_cast<const TWorkbookBackend*>(
      platform::ModuleTable(kWorkbookModule, kWorkbookBackendVersion, why));
}

}  // namespace nrv
