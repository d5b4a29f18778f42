#include "platform/free_memory.h"

#include <malloc.h>

namespace nrv::platform {

void ReturnFreeMemory() {
  malloc_trim(0);
}

}  // namespace nrv::platform
