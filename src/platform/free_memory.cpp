#include "platform/free_memory.h"

#include <malloc.h>

namespace nrv::platform {

void ReturnFreeMemory() {
  malloc_trim(0);
}

void ReturnLargeBlocksAtOnce() {
  // Setting the bound, even to its default, also stops its growth.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace nrv::platform
