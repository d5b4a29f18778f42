// The parallel stage before the checksum comparison: what the comparison would
// compute lazily, one file at a time, is computed here by a pool of readers.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/app_data.h"
#include "engine/scan_engine.h"
#include "scanners/candidate_groups.h"
#include "scanners/digest_preparation.h"
#include "scanners/file_hasher.h"
#include "scanners/file_sha256.h"
#include "scanners/parallel_for.h"
#include "scanners/scanner_sha256.h"
#include "services/app_log.h"

namespace nrv {

void TakeSmallFilesFromCache(std::span<TLocalFile* const> files,
                             const std::function<bool()>& stop_requested,
                             const std::function<void(TFileSHA256*)>& taken) {
  std::vector<TFileSHA256*> asked;
  std::vector<TCacheKey> keys;
  auto ask = [&] {
    const auto digests = AppData().FindFileDigests(keys);
    for (size_t k = 0; k < asked.size() && k < digests.size(); ++k) {
      if (!digests[k]) continue;
      asked[k]->TakeCachedFullHash(*digests[k], /*keep_whole=*/false);
      if (asked[k]->HasShortHash()) taken(asked[k]);
    }
    asked.clear();
    keys.clear();
  };
  for (auto* file : files) {
    if (stop_requested()) return;
    auto* f = static_cast<TFileSHA256*>(file);
    if (f->GetSize() <= 0 || f->GetSize() > static_cast<int64_t>(kFirstBlockSize) ||
        f->HasShortHash())
      continue;
    asked.push_back(f);
    keys.push_back(f->CacheKey());
    if (keys.size() == kCacheBatch) ask();
  }
  if (!keys.empty()) ask();
}

void AppendCacheEntries(std::span<TLocalFile* const> files, std::span<const TDigest> digests,
                        std::vector<TCacheDigestEntry>& entries) {
  for (size_t i = 0; i < files.size() && i < digests.size(); ++i) {
    if (digests[i].state != TDigest::kValue) continue;
    entries.push_back({static_cast<TFileSHA256*>(files[i])->CacheKey(), digests[i].bytes});
  }
}

void SaveToCache(const std::vector<TLocalFile*>& files, const std::vector<TDigest>& digests) {
  const size_t count = std::min(files.size(), digests.size());
  std::vector<TCacheDigestEntry> entries;
  for (size_t begin = 0; begin < count; begin += kCacheBatch) {
    const size_t n = std::min(count - begin, kCacheBatch);
    entries.clear();
    AppendCacheEntries(std::span(files).subspan(begin, n), std::span(digests).subspan(begin, n),
                       entries);
    if (!entries.empty()) AppData().SaveFileDigests(entries);
  }
}

void TCacheWork::Run(std::function<void()> job) {
  Wait();
  // What fails on the cache's side is logged there; a thread must not end
  // with an exception.
  auto guarded = [job = std::make_shared<const std::function<void()>>(std::move(job))] {
    try {
      (*job)();
    } catch (const std::exception& e) {
      AppLog().WriteLogException("Checksum cache work failed", e);
    } catch (...) {
      AppLog().WriteLogException("Checksum cache work failed");
    }
  };
  try {
    thread_ = std::thread(guarded);
  } catch (const std::system_error&) {
    guarded();
  }
}

void TCacheWork::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TScannerSHA256::PrepareComparison(const std::vector<IFileInfo*>& files,
                                       IPrepareProgress& progress) {
  read_ahead_.Stop(/*finish=*/true);
  if (const uint64_t read = read_ahead_.FilesRead(); read > 0) {
    // What was read ahead counts as done; what the file tests then left out was
    // read for nothing.
    uint64_t used = 0;
    int64_t bytes = 0;
    const TFileSHA256* last = nullptr;
    for (const IFileInfo* file : files) {
      const auto* f = ItemCast<const TFileSHA256>(file);
      if (f && f->HasShortHash()) {
        ++used;
        bytes += f->GetAnalyzed();
        last = f;
      }
    }
    if (last) progress.AddProcessed(bytes, last->GetName());
    AppLog().WriteLog("First blocks read during the walk: " + std::to_string(read) + ", of which " +
                          std::to_string(read - std::min(read, used)) + " not needed",
                      3);
  }
  PrepareDigests(engine_, files, progress);
}

namespace {

// The sets of candidates, as runs of one list. Without the name options they
// are the runs of one size in the list the engine hands over (sorted by size),
// so that a tree of small files, where nearly every file is a candidate, gets
// no second list of them; where names split the sizes, the sets are listed here.
class TCandidateSets {
 public:
  TCandidateSets(const std::vector<IFileInfo*>& files, const TScanConfig& cfg) {
    if (!cfg.IncludeFileName && !cfg.IncludeExtension) {
      list_ = &files;
      for (size_t a = 0, b = 0; a < files.size(); a = b) {
        while (b < files.size() && files[b]->GetSize() == files[a]->GetSize()) ++b;
        if (b - a >= 2) runs_.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
      }
      return;
    }
    for (auto& g : CandidateGroups(files, cfg)) {
      const auto start = static_cast<uint32_t>(own_.size());
      own_.insert(own_.end(), g.begin(), g.end());
      runs_.push_back({start, static_cast<uint32_t>(own_.size())});
    }
  }
  // Calls visit(set) for every set, a span of its items (all TFileSHA256).
  template <class F>
  void ForEachSet(F&& visit) const {
    const std::vector<IFileInfo*>& items = list_ ? *list_ : own_;
    for (const auto& [begin, end] : runs_) visit(std::span(items).subspan(begin, end - begin));
  }
  // Calls visit(item) for every candidate.
  template <class F>
  void ForEach(F&& visit) const {
    ForEachSet([&](std::span<IFileInfo* const> set) {
      for (IFileInfo* f : set) visit(static_cast<TFileSHA256*>(f));
    });
  }

 private:
  const std::vector<IFileInfo*>* list_ = nullptr;
  std::vector<IFileInfo*> own_;
  std::vector<std::pair<uint32_t, uint32_t>> runs_;
};

}  // namespace

void PrepareDigests(const TScanEngine& engine, const std::vector<IFileInfo*>& files,
                    IPrepareProgress& progress) {
  const TScanConfig& cfg = engine.ScanSettings();
  const TCandidateSets sets(files, cfg);

  // First blocks of the candidates the walk's read-ahead has not read (with
  // the cache, on a tree of small files, nearly none).
  std::vector<TLocalFile*> first;
  size_t unread = 0;
  sets.ForEach([&](TFileSHA256* f) { unread += f->HasShortHash() ? 0 : 1; });
  first.reserve(unread);
  sets.ForEach([&](TFileSHA256* f) {
    if (!f->HasShortHash()) first.push_back(f);
  });
  const bool use_cache = cfg.CacheFileInfo;
  // Every first block is read; a whole file only where its first block agrees
  // with another's, which is known once all first blocks are read.
  TWorkPlan first_plan;
  const auto first_block = [](const TLocalFile* f) {
    return std::min<int64_t>(f->GetSize(), static_cast<int64_t>(kFirstBlockSize));
  };
  for (const auto* f : first) {
    first_plan.certain += {1, first_block(f)};
    if (f->GetSize() > static_cast<int64_t>(kFirstBlockSize))
      first_plan.possible += {1, f->GetSize()};
  }
  progress.BeginStage(first_plan);
  const unsigned threads = ReaderThreadsForItems(first);
  // A file that fits in the first block is hashed whole by that read, so its
  // digest is looked up in the cache before and kept there after: on a tree
  // of small files these are nearly all the reads.
  const auto take_from_cache = [&](std::span<TLocalFile* const> files) {
    TakeSmallFilesFromCache(
        files, [&] { return progress.StopRequested(); },
        [&](TFileSHA256* f) {
          progress.AddWork({1, first_block(f)});
          progress.AddProcessed(f->GetSize(), f->GetName());
        });
  };
  // Reads the first blocks of `list` in its order. With `memory_only`, a
  // block on a rotating disk that is not in memory is left, and its file
  // added to `*left`. With the cache, chunk by chunk: while the readers read
  // one chunk, the cache's thread writes the digests of the chunk before and
  // looks up those of the chunk after.
  const auto read_first_blocks = [&](const std::vector<TLocalFile*>& list, bool memory_only,
                                     std::vector<TLocalFile*>* left) {
    const size_t chunk = use_cache ? kCacheBatch : std::max<size_t>(list.size(), 1);
    // Its job reads `list`: it ends before the list can, even on an exception.
    TCacheWork cache_work;
    const auto chunk_at = [&](size_t begin) {
      return std::span(list).subspan(begin, std::min(chunk, list.size() - begin));
    };
    // What the first pass leaves for the disk was asked for there.
    const bool ask_cache = use_cache && memory_only;
    if (ask_cache && !list.empty()) take_from_cache(chunk_at(0));
    std::vector<TDigest> to_cache;
    std::vector<char> not_read;
    std::vector<TCacheDigestEntry> entries;  // of the chunk before
    for (size_t begin = 0; begin < list.size() && !progress.StopRequested(); begin += chunk) {
      const size_t end = std::min(list.size(), begin + chunk);
      if (use_cache) {
        std::span<TLocalFile* const> next;
        if (ask_cache && end < list.size()) next = chunk_at(end);
        cache_work.Run([&, next, done = std::move(entries)] {
          if (!done.empty()) AppData().SaveFileDigests(done);
          if (!next.empty()) take_from_cache(next);
        });
        entries.clear();
      }
      to_cache.assign(use_cache ? end - begin : 0, TDigest{});
      not_read.assign(memory_only ? end - begin : 0, 0);
      ParallelRead(end - begin, threads, [&](size_t k) {
        if (progress.StopRequested()) return;
        auto* f = static_cast<TFileSHA256*>(list[begin + k]);
        if (f->HasShortHash()) return;
        TDigest* cached = use_cache ? &to_cache[k] : nullptr;
        if (memory_only) {
          if (!f->TryShortHashFromMemory(engine, cached)) {
            not_read[k] = 1;
            return;
          }
        } else {
          f->EnsureShortHash(engine, cached);
        }
        progress.AddWork({1, first_block(f)});
        progress.AddProcessed(f->GetAnalyzed(), f->GetName());
      });
      cache_work.Wait();
      for (size_t k = 0; k < not_read.size(); ++k) {
        if (not_read[k]) left->push_back(list[begin + k]);
      }
      if (use_cache && !progress.StopRequested())
        AppendCacheEntries(chunk_at(begin), to_cache, entries);
    }
    if (!entries.empty()) AppData().SaveFileDigests(entries);
  };
  // What is in memory is read first, folder by folder (see SortByFolder);
  // on a rotating disk what is not follows in the order of the disk.
  SortByFolder(first);
  std::vector<TLocalFile*> from_disk;
  read_first_blocks(first, /*memory_only=*/true, &from_disk);
  std::vector<TLocalFile*>().swap(first);
  SortForReading(from_disk);
  read_first_blocks(from_disk, /*memory_only=*/false, nullptr);
  std::vector<TLocalFile*>().swap(from_disk);
  if (progress.StopRequested()) return;

  // Whole files only where the first blocks agree with another file's.
  std::vector<TFileSHA256*> whole;
  // Kept from set to set: a tree of small files has tens of thousands of sets.
  // The digests are copied beside their items, so that the sort compares
  // bytes at hand rather than asking two items for theirs each time.
  std::vector<std::pair<std::array<uint8_t, 8>, TFileSHA256*>> sorted;
  sets.ForEachSet([&](std::span<IFileInfo* const> set) {
    // Which first-block digests occur more than once in the set (a stand-in path
    // is unique by nature).
    sorted.clear();
    for (IFileInfo* f : set) {
      auto* s = static_cast<TFileSHA256*>(f);
      s->EnsureShortHash(engine);
      const TShortDigest digest = s->ShortDigest();
      if (digest.state == TShortDigest::kValue) sorted.emplace_back(digest.bytes, s);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t a = 0; a < sorted.size();) {
      size_t b = a + 1;
      while (b < sorted.size() && sorted[b].first == sorted[a].first) ++b;
      if (b - a > 1) {
        for (size_t k = a; k < b; ++k) {
          if (!sorted[k].second->HasFullHash()) whole.push_back(sorted[k].second);
        }
      }
      a = b;
    }
  });
  decltype(sorted)().swap(sorted);
  if (use_cache) {
    // Asked in batches of all sets together: the cache answers a batch in the
    // order of its keys, from neighbouring pages.
    size_t kept = 0;
    for (size_t begin = 0; begin < whole.size(); begin += kCacheBatch) {
      const size_t end = std::min(whole.size(), begin + kCacheBatch);
      std::vector<TCacheKey> keys;
      keys.reserve(end - begin);
      for (size_t k = begin; k < end; ++k) keys.push_back(whole[k]->CacheKey());
      const auto digests = AppData().FindFileDigests(keys);
      for (size_t k = begin; k < end; ++k) {
        TFileSHA256* f = whole[k];
        if (k - begin < digests.size() && digests[k - begin]) {
          f->TakeCachedFullHash(*digests[k - begin]);
          progress.AddProcessed(f->GetSize(), f->GetName());
        } else {
          whole[kept++] = f;
        }
      }
    }
    whole.resize(kept);
  }
  // A file whose first block was in memory most likely is all there: those
  // are read first, folder by folder, and asking where their data lies would
  // only cost time; the others follow in the order of their data on the disk.
  std::vector<TLocalFile*> order, later;
  for (TFileSHA256* f : whole) (f->FirstBlockFromDisk() ? later : order).push_back(f);
  std::vector<TFileSHA256*>().swap(whole);
  SortByFolder(order);
  SortForReading(later, /*physical=*/true);
  order.insert(order.end(), later.begin(), later.end());
  TWorkPlan whole_plan;
  for (const auto* f : order) whole_plan.certain += {1, f->GetSize()};
  progress.BeginStage(whole_plan);
  std::vector<TDigest> store(use_cache ? order.size() : 0);
  ParallelRead(order.size(), ReaderThreadsForItems(order), [&](size_t i) {
    if (progress.StopRequested()) return;
    auto* f = static_cast<TFileSHA256*>(order[i]);
    if (f->ComputeFullHash(engine) && use_cache) store[i] = f->FullDigest();
    progress.AddWork({1, f->GetSize()});
    progress.AddProcessed(f->GetAnalyzed(), f->GetName());
  });
  if (use_cache) SaveToCache(order, store);
  // A digest that stands in as the file's own path after a read error (logged
  // by the hashing) makes the file count as skipped.
  if (progress.StopRequested()) return;
  sets.ForEach([](TFileSHA256* s) {
    if (s->ShortDigest().state == TShortDigest::kOwnPath ||
        s->FullDigest().state == TDigest::kOwnPath) {
      s->SetUnreadable();
    }
  });
}

}  // namespace nrv
