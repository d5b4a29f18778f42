#pragma once
// First blocks read while the walk is still going. The walk is one thread and
// bound by the kernel's listing and status calls; the readers that follow it
// would otherwise wait for its end, with the other cores idle. A file whose size
// the walk has already met once is a candidate for the comparison (only files
// of equal size are compared), so its first block, and that of the earlier file
// of its size, will be read anyway: the read-ahead reads them now, and when the
// walk ends it reads what is still queued. What it reads counts as done for the
// preparation; what it left (queued beyond its limit, or on a rotating disk and
// not in memory) is read there as before. A file read ahead that the file tests
// then leave out was read for nothing: the preparation logs how many.
//
// What a read gives depends on the mode: the checksum modes take the first
// block's digest (TSha256ReadAhead, with the checksum cache), the byte mode a
// checksum of the whole small file that only tells files apart
// (TBytesReadAhead in scanner_bbb.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app_data.h"

namespace nrv {

class TScanEngine;
class TLocalFile;

class TReadAhead {
 public:
  explicit TReadAhead(const TScanEngine& engine);
  // A subclass calls Stop(false) in its own destructor: the readers call
  // ReadBatch, which must not outlive it.
  virtual ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // A file the walk found (and handed to the engine). Starts the readers on
  // the first call of a walk.
  void Found(const std::shared_ptr<TLocalFile>& file);
  // Ends the read-ahead. With `finish`, the files queued so far are read
  // first (by as many readers as the preparation would use); otherwise the
  // readers finish the file in hand, and the rest is left for the preparation.
  // Safe to call again.
  void Stop(bool finish);
  // How many files the last walk read ahead (or took from the cache).
  uint64_t FilesRead() const { return files_read_.load(); }

  // Only small files: their sizes repeat (a table indexed by size is enough
  // to know which ones did) and they are most of the reads of a large tree.
  static constexpr int64_t kLargestSize = 64 * 1024;

 protected:
  // Reads a batch on a reader thread, skipping files already read and
  // stopping when `stop` says so; each file read (or known) is counted with
  // CountRead. On a rotating disk only what is in memory may be read here.
  virtual void ReadBatch(const std::vector<TLocalFile*>& files,
                         const std::function<bool()>& stop) = 0;
  void CountRead() { ++files_read_; }
  // Called by Stop once the readers have ended; `finished` as Stop's `finish`.
  virtual void ReadersEnded(bool /*finished*/) {}
  const TScanEngine& engine_;
  bool use_cache_ = false;

 private:
  // At most this many files wait in the queue; the rest are read later.
  static constexpr size_t kQueueLimit = 1 << 16;
  static constexpr size_t kBatch = 256;

  void Queue(const std::shared_ptr<TLocalFile>& file);
  void Flush();
  void Work();
  bool Wanted(const TLocalFile& file);

  bool active_ = false;    // walking with readers
  bool masks_leave_out_ = false;  // the file masks may leave out a name
  bool disabled_ = false;  // this walk does not read ahead
  // Walk thread only: the first file of each size met once, and the sizes met
  // at least twice.
  std::vector<std::shared_ptr<TLocalFile>> first_of_size_;
  std::vector<bool> size_repeats_;
  std::vector<std::shared_ptr<TLocalFile>> pending_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::shared_ptr<TLocalFile>>> queue_;
  size_t queued_files_ = 0;
  bool stopping_ = false;
  bool finishing_ = false;
  std::vector<std::thread> readers_;
  std::atomic<uint64_t> files_read_{0};
};

// The checksum modes: the first block's digest of each file, and with the
// checksum cache, the digests of files within the first block taken from it
// and kept in it.
class TSha256ReadAhead : public TReadAhead {
 public:
  using TReadAhead::TReadAhead;
  ~TSha256ReadAhead() override { Stop(false); }

 protected:
  void ReadBatch(const std::vector<TLocalFile*>& files, const std::function<bool()>& stop) override;
  void ReadersEnded(bool finished) override;

 private:
  // Digests for the cache wait here, so that it is written in transactions of
  // thousands of rows instead of one per batch: each transaction rewrites
  // every page it touches, and a batch's rows touch as many pages as a large
  // transaction's.
  std::mutex unsaved_mutex_;
  std::vector<TCacheDigestEntry> unsaved_;
};

}  // namespace nrv
