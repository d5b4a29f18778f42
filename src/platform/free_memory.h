#pragma once

namespace nrv::platform {

// Hands the heap's free pages back to the system. After a large scan drops the
// files without duplicates, most of the heap is free but stays resident: the
// allocator keeps it for later allocations that, for the results, never come.
void ReturnFreeMemory();

// Large blocks (128 KiB and more) are mapped on their own and given back as
// soon as they are freed. The allocator would otherwise raise that bound each
// time such a block is freed and then place the next ones in its heap, where a
// scan's lists, grown and dropped over and over, leave free room that stays
// resident: some 9 MB at the peak of a scan of a million files.
void ReturnLargeBlocksAtOnce();

}  // namespace nrv::platform
