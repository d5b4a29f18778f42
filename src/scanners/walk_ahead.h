#pragma once
// Folders listed, and their files' status read, on a second thread just ahead
// of the walk.
//
// The walk is one thread, and on a tree of small files most of its time is the
// kernel's: a listing per folder and a status call per file. Its order must stay
// as it is (the items are numbered in it, and the members of a group follow
// those numbers), so the walk itself stays on one thread; a helper does those
// calls for the subfolders the walk will enter next, and the walk takes the
// answers instead of asking again. The helper opens each subfolder relative to a
// descriptor of its parent as the walk listed it; the walk, opening the
// subfolder itself, takes the answers only when it finds the very folder the
// helper read (device and inode), and otherwise reads it as before. A folder the
// helper has not started is read by the walk, which never waits for more than
// the folder the helper has in hand.
//
// The helper works on the folders met last first (those the walk enters next,
// depth first), holds at most kMaxJobs parents' descriptors and at most
// kMaxEntries entries read ahead that the walk has not used up yet.
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scanners/local_folder.h"

namespace nrv {

// What the helper read of one folder. It counts in the helper's bound for as
// long as it lives, whether the walk uses it or lets its folder go.
struct TFolderLook {
  TFolderLook() = default;
  ~TFolderLook() {
    if (held) *held -= counted;
  }
  TFolderLook(const TFolderLook&) = delete;
  TFolderLook& operator=(const TFolderLook&) = delete;

  dev_t device = 0;
  ino_t inode = 0;
  std::vector<TLocalFolder::TEntry> entries;
  // One per entry that is not listed as a folder, in the listing's order: the
  // status as fstatat(AT_SYMLINK_NOFOLLOW) gave it, or the errno it failed
  // with. Empty for a folder of more than kMaxFolderEntries entries.
  struct TStatus {
    struct stat st;
    int error;
  };
  std::vector<TStatus> status;
  std::shared_ptr<std::atomic<size_t>> held;
  size_t counted = 0;
};

class TWalkAhead {
 public:
  TWalkAhead() = default;
  ~TWalkAhead();
  TWalkAhead(const TWalkAhead&) = delete;
  TWalkAhead& operator=(const TWalkAhead&) = delete;

  // `parent` has just been listed by the walk (its descriptor is open), which
  // will enter `subfolders` in this order.
  void Submit(const TLocalFolder& parent, const std::vector<IFolderPtr>& subfolders);
  // What was read of `folder` ahead of the walk, waiting while the helper has
  // it in hand; null when it has not started on it (and now never will). The
  // walk calls this before it first lists the folder.
  std::unique_ptr<TFolderLook> Take(TLocalFolder& folder);
  // Ends the helper and closes the parents' descriptors; nothing is read
  // ahead until the next Submit. Safe to call again.
  void Stop();

  static constexpr size_t kMaxJobs = 8;
  static constexpr size_t kMaxEntries = 1 << 13;
  static constexpr size_t kMaxFolderEntries = 4096;

 private:
  struct TJob;
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TJob>> jobs_;
  const std::shared_ptr<std::atomic<size_t>> held_ = std::make_shared<std::atomic<size_t>>(0);
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace nrv
