/*
 * Splits a file list into candidate sets for content comparison and orders a set for reading.
 * CandidateGroups walks runs of adjacent entries with equal size, so files of one size must
 * already stand next to each other in `files`; with the name or extension option each run is split
 * again by a case-folded key. Only entries that are TLocalFile are kept, and only sets of two or
 * more. SortForReading and SortByFolder then reorder a chosen set: by device and inode, by first
 * extent offset where the device has a disk lock, or by folder.
 */
#include "scanners/candidate_groups.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/device_kind.h"
#include "platform/file_extents.h"
#include "scanners/local_file.h"
#include "services/text.h"

namespace nrv {

std::vector<std::vector<TLocalFile*>> CandidateGroups(const std::vector<IFileInfo*>& files,
                                                      const TScanConfig& cfg) {
  std::vector<std::vector<TLocalFile*>> groups;
  const bool by_name = cfg.IncludeFileName || cfg.IncludeExtension;
  // The lists are made to measure: on a tree of small files nearly every file
  // is a candidate, and lists grown by doubling would hold a third more.
  if (!by_name) {
    // Counts runs with the same test as the main loop, so the reservation is an upper bound: a run
    // can still drop below two after the TLocalFile filter. Sizes 5,5,7,9,9,9 give 2 runs.
    size_t runs = 0;
    for (size_t a = 0, b = 0; a < files.size(); a = b) {
      while (b < files.size() && files[b]->GetSize() == files[a]->GetSize()) ++b;
      runs += b - a >= 2 ? 1 : 0;
    }
    groups.reserve(runs);
  }
  size_t i = 0;
  while (i < files.size()) {
    size_t j = i;
    while (j < files.size() && files[j]->GetSize() == files[i]->GetSize()) ++j;
    if (j - i >= 2) {
      if (!by_name) {
        std::vector<TLocalFile*> run;
        run.reserve(j - i);
        for (size_t k = i; k < j; ++k) {
          // Entries that are not TLocalFile are dropped, which can leave a run of two with one
          // member.
          if (auto* f = dynamic_cast<TLocalFile*>(files[k])) run.push_back(f);
        }
        if (run.size() >= 2) groups.push_back(std::move(run));
      } else {
        // The key holds an empty string for an option not asked, so only the requested parts
        // separate files. Groups from one run come out in key order, and each group keeps list
        // order.
        std::map<std::pair<std::string, std::string>, std::vector<TLocalFile*>> by_key;
        for (size_t k = i; k < j; ++k) {
          auto* f = dynamic_cast<TLocalFile*>(files[k]);
          if (!f) continue;
          by_key[{cfg.IncludeFileName ? text::FoldCase(f->GetBaseName()) : std::string(),
                  cfg.IncludeExtension ? text::FoldCase(f->GetFileType()) : std::string()}]
              .push_back(f);
        }
        for (auto& [key, run] : by_key) {
          // Moving out is fine because `by_key` is discarded when this run's branch ends.
          if (run.size() >= 2) groups.push_back(std::move(run));
        }
      }
    }
    i = j;
  }
  return groups;
}

unsigned ReaderThreadsForItems(const std::vector<TLocalFile*>& items) {
  return items.empty() ? 1 : platform::ReaderThreadsFor(items.front()->Device());
}

void SortForReading(std::vector<TLocalFile*>& items, bool physical) {
  auto by_inode = [](const TLocalFile* a, const TLocalFile* b) {
    return std::make_pair(a->Device(), a->Inode()) < std::make_pair(b->Device(), b->Inode());
  };
  if (!physical) {
    std::sort(items.begin(), items.end(), by_inode);
    return;
  }
  // The data's place on a rotating disk; the largest value where it is unknown.
  std::vector<std::pair<uint64_t, TLocalFile*>> keyed;
  keyed.reserve(items.size());
  for (auto* f : items) {
    // UINT64_MAX sorts files with no known offset after the known ones on the same device; among
    // themselves they fall back to inode order.
    uint64_t offset = UINT64_MAX;
    if (platform::DiskLockFor(f->Device())) {
      offset = platform::FirstExtentOffset(f->GetFullName()).value_or(UINT64_MAX);
    }
    keyed.emplace_back(offset, f);
  }
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    // Device first, so each device's files stay together and offsets are compared only within one
    // disk.
    if (a.second->Device() != b.second->Device()) return a.second->Device() < b.second->Device();
    if (a.first != b.first) return a.first < b.first;
    return by_inode(a.second, b.second);
  });
  for (size_t i = 0; i < keyed.size(); ++i) items[i] = keyed[i].second;
}

void SortByFolder(std::span<TLocalFile*> items) {
  std::sort(items.begin(), items.end(), [](const TLocalFile* a, const TLocalFile* b) {
    // Compares the addresses of the Folder objects, so items sharing one folder object end up
    // adjacent, while the order of folders is arbitrary.
    return std::make_pair(&a->Folder(), a->Inode()) < std::make_pair(&b->Folder(), b->Inode());
  });
}

}  // namespace nrv
