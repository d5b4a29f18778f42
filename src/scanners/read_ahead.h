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
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nrv {

class TScanEngine;
class TFileSHA256;

class TReadAhead {
 public:
  explicit TReadAhead(const TScanEngine& engine);
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // A file the walk found (and handed to the engine). Starts the readers on
  // the first call of a walk.
  void Found(const std::shared_ptr<TFileSHA256>& file);
  // Ends the read-ahead. With `finish`, the files queued so far are read
  // first (by as many readers as the preparation would use); otherwise the
  // readers finish the file in hand, and the rest is left for the preparation.
  // Safe to call again.
  void Stop(bool finish);
  // How many first blocks the last walk read ahead (or took from the cache).
  uint64_t FilesRead() const { return files_read_.load(); }

 private:
  // Only small files: their sizes repeat (a table indexed by size is enough
  // to know which ones did) and they are most of the reads of a large tree.
  static constexpr int64_t kLargestSize = 64 * 1024;
  // At most this many files wait in the queue; the rest are read later.
  static constexpr size_t kQueueLimit = 1 << 16;
  static constexpr size_t kBatch = 256;

  void Queue(const std::shared_ptr<TFileSHA256>& file);
  void Flush();
  void Work();
  bool Wanted(const TFileSHA256& file);

  const TScanEngine& engine_;
  bool active_ = false;    // walking with readers
  bool disabled_ = false;  // this walk does not read ahead
  bool use_cache_ = false;
  // Walk thread only: the first file of each size met once, and the sizes met
  // at least twice.
  std::vector<std::shared_ptr<TFileSHA256>> first_of_size_;
  std::vector<bool> size_repeats_;
  std::vector<std::shared_ptr<TFileSHA256>> pending_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::shared_ptr<TFileSHA256>>> queue_;
  size_t queued_files_ = 0;
  bool stopping_ = false;
  bool finishing_ = false;
  std::vector<std::thread> readers_;
  std::atomic<uint64_t> files_read_{0};
};

}  // namespace nrv
