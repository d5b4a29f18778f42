#pragma once

namespace nrv::platform {

// Hands the heap's free pages back to the system. After a large scan drops the
// files without duplicates, most of the heap is free but stays resident: the
// allocator keeps it for later allocations that, for the results, never come.
void ReturnFreeMemory();

}  // namespace nrv::platform
