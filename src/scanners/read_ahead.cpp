#include "scanners/read_ahead.h"

#include <algorithm>

#include "engine/file_mask.h"
#include "engine/scan_engine.h"
#include "platform/folder_fds.h"
#include "scanners/digest_preparation.h"
#include "scanners/file_sha256.h"

namespace nrv {

TReadAhead::TReadAhead(const TScanEngine& engine) : engine_(engine) {}

TReadAhead::~TReadAhead() {
  Stop(false);
}

bool TReadAhead::Wanted(const TLocalFile& file) {
  const TScanConfig& cfg = engine_.ScanSettings();
  const int64_t size = file.GetSize();
  if (size <= 0 || size > kLargestSize || !(size > cfg.MinFileSize)) return false;
  return !(cfg.MaxFileSize != -1 && !(size < cfg.MaxFileSize));
}

void TReadAhead::Found(const std::shared_ptr<TLocalFile>& file) {
  if (disabled_ || !file) return;
  if (!active_) {
    const TScanConfig& cfg = engine_.ScanSettings();
    // Names that take part in the comparison make a size alone no candidate.
    if (cfg.IncludeFileName || cfg.IncludeExtension) {
      disabled_ = true;
      return;
    }
    active_ = true;
    use_cache_ = cfg.CacheFileInfo;
    // The file tests leave out, after the walk, the names the masks do not let
    // in: those are not read ahead for nothing.
    masks_leave_out_ = MasksLeaveOutAny(cfg.IncludeMasks, cfg.ExcludeMasks);
    files_read_ = 0;
    stopping_ = false;
    finishing_ = false;
    first_of_size_.assign(kLargestSize + 1, nullptr);
    size_repeats_.assign(kLargestSize + 1, false);
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned readers = std::min(3u, cores);
    for (unsigned i = 0; i < readers; ++i) readers_.emplace_back([this] { Work(); });
  }
  if (!Wanted(*file)) return;
  const auto size = static_cast<size_t>(file->GetSize());
  if (size_repeats_[size]) {
    Queue(file);
  } else if (first_of_size_[size]) {
    size_repeats_[size] = true;
    Queue(std::move(first_of_size_[size]));
    first_of_size_[size] = nullptr;
    Queue(file);
  } else {
    first_of_size_[size] = file;
  }
}

void TReadAhead::Queue(const std::shared_ptr<TLocalFile>& file) {
  pending_.push_back(file);
  if (pending_.size() >= kBatch) Flush();
}

void TReadAhead::Flush() {
  {
    std::lock_guard lock(mutex_);
    // Readers that fall behind leave the rest to the preparation: the queue
    // never holds more than a bounded number of files.
    if (queued_files_ + pending_.size() <= kQueueLimit) {
      queued_files_ += pending_.size();
      queue_.push_back(std::move(pending_));
    }
  }
  pending_.clear();
  wake_.notify_one();
}

void TReadAhead::Work() {
  platform::TFolderFdScope folder_fds;
  for (;;) {
    std::vector<std::shared_ptr<TLocalFile>> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || finishing_ || !queue_.empty(); });
      if (stopping_ || queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
      queued_files_ -= batch.size();
    }
    auto stop = [&] {
      if (engine_.StopRequested()) return true;
      std::lock_guard lock(mutex_);
      return stopping_;
    };
    std::vector<TLocalFile*> files;
    files.reserve(batch.size());
    const TScanConfig& cfg = engine_.ScanSettings();
    for (const auto& f : batch) {
      // On the readers, not the walk: a mask test costs about as much as a
      // status call.
      if (masks_leave_out_ && (!MatchesAnyFileMask(cfg.IncludeMasks, f->GetName()) ||
                               MatchesAnyFileMask(cfg.ExcludeMasks, f->GetName()))) {
        continue;
      }
      files.push_back(f.get());
    }
    ReadBatch(files, stop);
  }
}

void TSha256ReadAhead::ReadBatch(const std::vector<TLocalFile*>& files,
                                 const std::function<bool()>& stop) {
  if (use_cache_) TakeSmallFilesFromCache(files, stop, [this](TFileSHA256*) { CountRead(); });
  std::vector<TDigest> to_cache(use_cache_ ? files.size() : 0);
  for (size_t i = 0; i < files.size(); ++i) {
    if (stop()) break;
    auto* file = static_cast<TFileSHA256*>(files[i]);
    if (file->HasShortHash()) continue;
    // A rotating disk serves one reader at a time in the order of its data:
    // beside the walk only what is in memory is read, the rest later in order.
    if (file->TryShortHashFromMemory(engine_, use_cache_ ? &to_cache[i] : nullptr)) CountRead();
  }
  if (!use_cache_) return;
  std::vector<TCacheDigestEntry> full;
  {
    std::lock_guard lock(unsaved_mutex_);
    AppendCacheEntries(files, to_cache, unsaved_);
    if (unsaved_.size() >= kCacheBatch) full.swap(unsaved_);
  }
  if (!full.empty()) AppData().SaveFileDigests(full);
}

void TSha256ReadAhead::ReadersEnded(bool finished) {
  std::vector<TCacheDigestEntry> rest;
  {
    std::lock_guard lock(unsaved_mutex_);
    rest.swap(unsaved_);
  }
  // A stopped scan does not wait for the cache: what was read is read again.
  if (finished && !rest.empty()) AppData().SaveFileDigests(rest);
}

void TReadAhead::Stop(bool finish) {
  if (!active_) {
    disabled_ = false;
    return;
  }
  if (finish && !pending_.empty()) Flush();
  {
    std::lock_guard lock(mutex_);
    if (finish) {
      finishing_ = true;
    } else {
      stopping_ = true;
      queue_.clear();
      queued_files_ = 0;
    }
  }
  wake_.notify_all();
  for (auto& t : readers_) t.join();
  readers_.clear();
  ReadersEnded(finish);
  pending_.clear();
  first_of_size_.clear();
  first_of_size_.shrink_to_fit();
  size_repeats_.clear();
  size_repeats_.shrink_to_fit();
  active_ = false;
  disabled_ = false;
}

}  // namespace nrv
