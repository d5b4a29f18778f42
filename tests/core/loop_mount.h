#pragma once
// A small file system of a chosen kind, made for one test: a sparse image in a
// fresh temporary folder, formatted and mounted through a loop device on a
// folder beside it, and gone again (unmounted, image and folders removed) when
// the object goes. Tests that need a real btrfs or XFS, or a file system that
// cannot share data, use it instead of whatever holds /tmp.
//
// Mounting needs root and the file system's tools; where either is missing
// the object says why, and the test skips with that reason:
//
//   TLoopMount m("btrfs");
//   NRV_NEED_MOUNT(m);
//   WriteFile(m.path() + "a", ...);
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace nrv::testing {

class TLoopMount {
 public:
  // `kind`: "btrfs" (128 MiB, of which about 47 MiB hold file data: its
  // metadata is kept twice), "xfs" (320 MiB, made with reflink), "ext4"
  // (64 MiB), or "tmpfs" (64 MiB in memory, without an image or a loop device).
  explicit TLoopMount(const std::string& kind);
  ~TLoopMount();
  TLoopMount(const TLoopMount&) = delete;
  TLoopMount& operator=(const TLoopMount&) = delete;

  bool ok() const { return mounted_; }
  // Why the file system could not be had ("" when it could).
  const std::string& skip_reason() const { return reason_; }
  // The mount point with a trailing "/"; any user may make files in it.
  std::string path() const { return mount_point_ + "/"; }
  const std::string& kind() const { return kind_; }

  // Writes everything pending to the device (syncfs) and then reads the
  // bytes an unprivileged user could still use (f_bavail × f_frsize). btrfs
  // hands freed blocks back only when its transaction commits, which the sync
  // forces. 0 when it cannot be read.
  uint64_t SyncedFreeBytes() const;

 private:
  std::string kind_;
  std::string folder_;  // the temporary folder holding the image and the mount point
  std::string mount_point_;
  std::string image_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace nrv::testing

// Skips the running test, with the reason, when the mount could not be made.
#define NRV_NEED_MOUNT(m) \
  if (!(m).ok()) GTEST_SKIP() << (m).skip_reason()
