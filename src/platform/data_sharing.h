#pragma once
// Space back without taking a file away: on a copy-on-write file system (btrfs,
// XFS with reflink, bcachefs...) two equal files can use the same data blocks
// while each stays a file of its own, with its own inode, owner, mode and
// times; a later write to one copies the blocks it touches.
//
// Only the kernel's deduplication request is used to share blocks: it locks
// both files, compares the bytes itself and shares nothing that differs, so a
// file written since it was compared can never lose its content. A plain clone
// request overwrites the destination with the source's data whatever it holds
// and is never made here.
#include <cstdint>

namespace nrv::platform {

enum class TShareOutcome {
  kShared,       // every byte of the range now uses the source's blocks
  kDiffers,      // the kernel found bytes that differ (what was shared before
                 // that point was equal and stays shared)
  kUnsupported,  // this file system cannot share data between these files
  kFailed        // another error; `err` holds its errno
};

struct TShareResult {
  TShareOutcome outcome = TShareOutcome::kFailed;
  uint64_t bytes_done = 0;  // bytes the kernel reported as shared
  int err = 0;
};

// Shares the blocks of [0, length) of `source_fd` with the same range of
// `dest_fd`, in pieces the file system accepts, until the whole length is done
// or the kernel refuses. `dest_fd` may be open read-only when the caller owns
// the file or may write it. Files whose sizes differ count as different
// (kDiffers) when the range is not wholly inside both or ends inside a block:
// a block that one file fills further than the other cannot be shared.
// Neither file's content, times or inode change.
TShareResult ShareData(int source_fd, int dest_fd, uint64_t length);

// Whether the two open files already use the same physical blocks for all of
// their data, by their extent maps. False when it cannot be told (no extent map,
// data kept inline, extents not yet placed) or when any part differs.
bool SharesAllData(int a_fd, int b_fd);

// The bytes of the open file's data that no other file shares: its extents not
// marked shared, at most its allocation; its allocation (st_blocks) when the
// file system gives no extent map.
uint64_t UnsharedBytes(int fd);

// The bytes the open file occupies on its device (st_blocks × 512).
uint64_t AllocatedBytes(int fd);

// Whether the file system that holds the open file can share data between
// files at all; false for those that never do (ext4, tmpfs...), so that a scan
// need not read extent maps there.
bool MayShareData(int fd);

}  // namespace nrv::platform
