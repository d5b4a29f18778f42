// The parallel stage before the byte-by-byte comparison: the files of a set of
// candidates are read in step and split into classes of equal content.
//
// A set may hold tens of thousands of files of one size. Its files are therefore
// not all kept open: a few stay open between blocks (as many as the descriptor
// limit leaves to each reader thread), the others are opened for each block and
// closed again. The block memory of a set is bounded too: the more files are
// read in step, the smaller the block. Neither bound changes a result.
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/scan_engine.h"
#include "scanners/candidate_groups.h"
#include "scanners/file_reader.h"
#include "scanners/parallel_for.h"
#include "scanners/scanner_bbb.h"
#include "services/app_log.h"
#include "services/code_utils.h"

namespace nrv {

namespace {

constexpr size_t kBlock = 65521;  // fits the 16-bit length of the CRC routine
constexpr size_t kMinBlock = 256;
constexpr size_t kSetBlockMemory = size_t{1} << 20;  // block memory of one set in step
constexpr size_t kMaxOpenPerThread = 256;
// Descriptors left for everything else: the log, the cache database, windows.
constexpr size_t kReservedDescriptors = 32;

struct TReading {
  TFileBBB* item;
  TFileReader reader;
  uint32_t crc = 0xFFFFFFFF;
  int64_t count = 0;
  const unsigned char* block = nullptr;  // this step's bytes, in the set's arena
  int64_t block_len = 0;
  bool pinned = false;  // kept open between blocks
};

std::atomic<uint64_t> g_next_class{1};

size_t DescriptorsInUse() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 64;
  size_t n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

// How many files each of `threads` readers may keep open at once.
size_t OpenFilesPerThread(unsigned threads) {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) {
    return kMaxOpenPerThread;
  }
  const size_t used = DescriptorsInUse() + kReservedDescriptors;
  const size_t free = lim.rlim_cur > used ? lim.rlim_cur - used : 0;
  return std::clamp<size_t>(free / std::max(1u, threads), 1, kMaxOpenPerThread);
}

// The readings of one set, within a budget of open files.
class TSetFiles {
 public:
  explicit TSetFiles(size_t budget) : budget_(budget) {}
  ~TSetFiles() {
    for (auto* r : pinned_) Close(*r);
  }
  TSetFiles(const TSetFiles&) = delete;
  TSetFiles& operator=(const TSetFiles&) = delete;

  // Reads the next `n` bytes of the file into `buffer`; false when it cannot be
  // read or is no longer the file the walk found (the reason is logged).
  bool ReadBlock(TReading& r, unsigned char* buffer, size_t n) {
    if (!r.reader.IsOpen() && !Open(r)) return false;
    const int64_t got = r.reader.Read(buffer, n);
    if (got != static_cast<int64_t>(n)) {
      Fail(r, got < 0 ? r.reader.Error() : "changed since the scan");
      return false;
    }
    r.block = buffer;
    r.block_len = got;
    r.count += got;
    if (!r.pinned) {
      if (pinned_.size() + 1 < budget_) {
        r.pinned = true;
        pinned_.push_back(&r);
      } else {
        Close(r);
      }
    }
    return true;
  }

  // The file needs no more reading.
  void Done(TReading& r) { Close(r); }

  // Marks the file as unreadable; it equals nothing.
  void Fail(TReading& r, const std::string& why) {
    Close(r);
    r.item->SetUnreadable();
    AppLog().WriteLog("File skipped (cannot be read: " + why + "): " + r.item->GetDisplayName(), 2);
  }

 private:
  bool Open(TReading& r) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (r.reader.Open(r.item->GetFullName())) break;
      const int err = r.reader.ErrorCode();
      if ((err == EMFILE || err == ENFILE) && !pinned_.empty()) {
        // Another part of the program took descriptors meanwhile: give ours back.
        while (!pinned_.empty()) Close(*pinned_.back());
        budget_ = 1;
        continue;
      }
      Fail(r, r.reader.Error());
      return false;
    }
    if (!r.reader.IsOpen()) {
      Fail(r, r.reader.Error());
      return false;
    }
    const TFileBBB& f = *r.item;
    if (r.reader.Size() != f.GetSize() || r.reader.Modified() != f.GetModified() ||
        r.reader.Device() != f.Device() || r.reader.Inode() != f.Inode()) {
      Fail(r, "changed since the scan");
      return false;
    }
    if (r.count > 0 && !r.reader.SeekTo(r.count)) {
      Fail(r, r.reader.Error());
      return false;
    }
    r.reader.AdviseSequential();
    return true;
  }

  void Close(TReading& r) {
    if (r.pinned) {
      pinned_.erase(std::find(pinned_.begin(), pinned_.end(), &r));
      r.pinned = false;
    }
    if (r.reader.IsOpen()) {
      r.reader.DropCachedPages();
      r.reader.Close();
    }
  }

  size_t budget_;
  std::vector<TReading*> pinned_;
};

// Gives the files a content class of their own: each equals no other file.
void ClassAlone(TReading& r) {
  r.item->SetContentClass(g_next_class++);
}

// Reads the set in step until every member is alone or all reached the end.
void ClassifySet(std::vector<TReading*> set, size_t open_budget, IPrepareProgress& progress) {
  TSetFiles files(open_budget);
  // Kept by the thread from set to set: a set's blocks take up to 1 MiB, and
  // a block of that size, freed, goes back to the system at once (see
  // platform::ReturnLargeBlocksAtOnce), so a fresh one for every set would
  // cost the kernel's work of mapping and clearing it each time.
  thread_local std::vector<unsigned char> arena;
  std::vector<std::vector<TReading*>> pending{std::move(set)};
  while (!pending.empty()) {
    auto current = std::move(pending.back());
    pending.pop_back();
    for (;;) {
      if (progress.StopRequested()) return;
      // Members of `current` have read the same number of bytes.
      const int64_t left = current.front()->item->GetSize() - current.front()->count;
      const size_t block = static_cast<size_t>(std::min<int64_t>(
          left,
          static_cast<int64_t>(std::clamp(kSetBlockMemory / current.size(), kMinBlock, kBlock))));
      arena.resize(std::max<size_t>(1, current.size() * block));
      std::vector<TReading*> read;
      read.reserve(current.size());
      for (size_t k = 0; k < current.size(); ++k) {
        TReading* r = current[k];
        const bool first = r->count == 0;
        if (!files.ReadBlock(*r, arena.data() + k * block, block)) {
          // Its first block counts as handled; nothing more will be read of it.
          if (first) progress.AddWork({1, static_cast<int64_t>(block)});
          progress.DropPossible(
              {0, r->item->GetSize() - std::max<int64_t>(r->count, static_cast<int64_t>(block))});
          ClassAlone(*r);
          continue;
        }
        r->item->SetAnalyzed(std::max(r->item->GetAnalyzed(), r->count));
        progress.AddWork({first ? 1 : 0, r->block_len}, !first);
        progress.AddProcessed(r->block_len, r->item->GetName());
        read.push_back(r);
      }
      auto less = [](const TReading* a, const TReading* b) {
        return std::memcmp(a->block, b->block, static_cast<size_t>(a->block_len)) < 0;
      };
      std::sort(read.begin(), read.end(), less);
      // Split into runs of equal blocks; a file that parted from every other is
      // finished and needs no more reading (it equals nothing).
      std::vector<std::vector<TReading*>> ongoing;
      for (size_t i = 0; i < read.size();) {
        size_t j = i + 1;
        while (j < read.size() && !less(read[i], read[j])) ++j;
        if (j - i == 1) {
          files.Done(*read[i]);
          progress.DropPossible({0, read[i]->item->GetSize() - read[i]->count});
          ClassAlone(*read[i]);
          i = j;
          continue;
        }
        // Members of a run have read the same bytes so far, so one CRC serves
        // them all.
        std::vector<TReading*> run(read.begin() + static_cast<std::ptrdiff_t>(i),
                                   read.begin() + static_cast<std::ptrdiff_t>(j));
        uint32_t crc = run.front()->crc;
        UpdateCrc32(run.front()->block, static_cast<uint16_t>(run.front()->block_len), crc);
        const bool at_end = run.front()->count >= run.front()->item->GetSize();
        const uint64_t cls = at_end ? g_next_class++ : 0;
        for (auto* r : run) {
          r->crc = crc;
          if (at_end) {
            r->item->SetHash(crc);
            r->item->SetContentClass(cls);
            files.Done(*r);
          }
        }
        if (!at_end) ongoing.push_back(std::move(run));
        i = j;
      }
      if (ongoing.empty()) break;
      current = std::move(ongoing.back());
      ongoing.pop_back();
      for (auto& o : ongoing) pending.push_back(std::move(o));
    }
  }
}

// Splits a set whose members all have fingerprints into runs of one
// fingerprint: a member alone in its run differs from every other file of the
// set and is classed alone without another read (counted as processed). A set
// with a member that could not be read for one stays whole.
void SplitByFingerprints(std::vector<std::vector<TLocalFile*>>& groups,
                         IPrepareProgress& progress) {
  int64_t done_bytes = 0;
  const TLocalFile* last_done = nullptr;
  std::vector<std::vector<TLocalFile*>> split;
  split.reserve(groups.size());
  for (auto& g : groups) {
    const bool all = std::all_of(g.begin(), g.end(), [](const TLocalFile* f) {
      return static_cast<const TFileBBB*>(f)->HasFingerprint();
    });
    if (!all) {
      split.push_back(std::move(g));
      continue;
    }
    const auto print = [](const TLocalFile* f) {
      return static_cast<const TFileBBB*>(f)->Fingerprint();
    };
    std::stable_sort(g.begin(), g.end(),
                     [&](const TLocalFile* a, const TLocalFile* b) { return print(a) < print(b); });
    for (size_t i = 0; i < g.size();) {
      size_t j = i + 1;
      while (j < g.size() && print(g[j]) == print(g[i])) ++j;
      if (j - i == 1) {
        static_cast<TFileBBB*>(g[i])->SetContentClass(g_next_class++);
        done_bytes += g[i]->GetSize();
        last_done = g[i];
      } else {
        split.emplace_back(g.begin() + static_cast<std::ptrdiff_t>(i),
                           g.begin() + static_cast<std::ptrdiff_t>(j));
      }
      i = j;
    }
  }
  groups = std::move(split);
  if (last_done) progress.AddProcessed(done_bytes, last_done->GetName());
}

void ReadMissingFingerprints(const std::vector<std::vector<TLocalFile*>>& groups,
                             IPrepareProgress& progress) {
  std::vector<TLocalFile*> missing;
  TWorkPlan plan;
  for (const auto& g : groups) {
    if (g.front()->GetSize() > TReadAhead::kLargestSize) continue;
    for (auto* f : g) {
      if (static_cast<const TFileBBB*>(f)->HasFingerprint()) continue;
      missing.push_back(f);
      plan.certain += {1, f->GetSize()};
    }
  }
  if (missing.empty()) return;
  SortForReading(missing);
  progress.BeginStage(plan);
  ParallelRead(missing.size(), ReaderThreadsForItems(missing), [&](size_t i) {
    if (progress.StopRequested()) return;
    auto* f = static_cast<TFileBBB*>(missing[i]);
    f->ReadFingerprint(/*memory_only=*/false);
    progress.AddWork({1, f->GetSize()});
  });
}

}  // namespace

void TScannerBBB::PrepareComparison(const std::vector<IFileInfo*>& files,
                                    IPrepareProgress& progress) {
  read_ahead_.Stop(/*finish=*/true);
  auto groups = CandidateGroups(files, engine_.ScanSettings());
  const uint64_t read_ahead = read_ahead_.FilesRead();
  if (read_ahead > 0) {
    // What the file tests left out of the comparison was read for nothing.
    uint64_t used = 0;
    for (const auto& g : groups) {
      used += static_cast<uint64_t>(std::count_if(g.begin(), g.end(), [](const TLocalFile* f) {
        return static_cast<const TFileBBB*>(f)->HasFingerprint();
      }));
    }
    AppLog().WriteLog("Small files read during the walk: " + std::to_string(read_ahead) +
                          ", of which " + std::to_string(read_ahead - std::min(read_ahead, used)) +
                          " not needed",
                      3);
    // The small files the read-ahead did not reach (it was busy, or they were
    // not in memory on a rotating disk) get their fingerprints here, in the
    // order of their data: read in step set by set, a set's members lie all
    // over the tree, each in another folder than the one before.
    ReadMissingFingerprints(groups, progress);
    if (progress.StopRequested()) return;
    SplitByFingerprints(groups, progress);
  }
  std::vector<TLocalFile*> firsts;
  for (auto& g : groups) {
    SortForReading(g);
    firsts.push_back(g.front());
  }
  // Sets are read one per thread, in the order of their first file.
  std::vector<size_t> order(groups.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::make_pair(firsts[a]->Device(), firsts[a]->Inode()) <
           std::make_pair(firsts[b]->Device(), firsts[b]->Inode());
  });
  // The first block of every file is read; the rest only while the file still
  // equals another, which the reading finds out.
  TWorkPlan plan;
  for (const auto& g : groups) {
    int64_t n = 0;
    for (const auto* f : g) n += static_cast<const TFileBBB*>(f)->ContentClass() == 0 ? 1 : 0;
    if (n < 2) continue;
    const int64_t size = g.front()->GetSize();
    const int64_t block =
        std::min<int64_t>(size, static_cast<int64_t>(std::clamp(
                                    kSetBlockMemory / static_cast<size_t>(n), kMinBlock, kBlock)));
    plan.certain += {n, n * block};
    plan.possible += {0, n * (size - block)};
  }
  progress.BeginStage(plan);
  const unsigned threads = ReaderThreadsForItems(firsts);
  const size_t open_budget = OpenFilesPerThread(threads);
  ParallelRead(order.size(), threads, [&](size_t k) {
    if (progress.StopRequested()) return;
    const auto& g = groups[order[k]];
    std::vector<TReading> readings;
    readings.reserve(g.size());
    for (auto* f : g) {
      auto* item = static_cast<TFileBBB*>(f);
      if (item->ContentClass() != 0) continue;
      readings.push_back(TReading{item, TFileReader{}});
    }
    std::vector<TReading*> set;
    for (auto& r : readings) set.push_back(&r);
    if (set.size() >= 2) ClassifySet(std::move(set), open_budget, progress);
  });
}

}  // namespace nrv
