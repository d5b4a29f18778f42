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

std::vector<std::vector<TLocalFile*>> CandidateGroups(const std::vector<IFileInfoPtr>& files,
                                                      const TScanConfig& cfg) {
  std::vector<std::vector<TLocalFile*>> groups;
  const bool by_name = cfg.IncludeFileName || cfg.IncludeExtension;
  size_t i = 0;
  while (i < files.size()) {
    size_t j = i;
    while (j < files.size() && files[j]->GetSize() == files[i]->GetSize()) ++j;
    if (j - i >= 2) {
      if (!by_name) {
        std::vector<TLocalFile*> run;
        for (size_t k = i; k < j; ++k) {
          if (auto* f = dynamic_cast<TLocalFile*>(files[k].get())) run.push_back(f);
        }
        if (run.size() >= 2) groups.push_back(std::move(run));
      } else {
        std::map<std::pair<std::string, std::string>, std::vector<TLocalFile*>> by_key;
        for (size_t k = i; k < j; ++k) {
          auto* f = dynamic_cast<TLocalFile*>(files[k].get());
          if (!f) continue;
          by_key[{cfg.IncludeFileName ? text::FoldCase(f->GetBaseName()) : std::string(),
                  cfg.IncludeExtension ? text::FoldCase(f->GetFileType()) : std::string()}]
              .push_back(f);
        }
        for (auto& [key, run] : by_key) {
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
  struct TKey {
    dev_t device;
    uint64_t offset;  // the data's place on a rotating disk; the largest value elsewhere
    ino_t inode;
    TLocalFile* item;
  };
  std::vector<TKey> keys;
  keys.reserve(items.size());
  for (auto* f : items) {
    uint64_t offset = UINT64_MAX;
    if (physical && platform::DiskLockFor(f->Device())) {
      offset = platform::FirstExtentOffset(f->GetFullName()).value_or(UINT64_MAX);
    }
    keys.push_back({f->Device(), offset, f->Inode(), f});
  }
  std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
    return std::tie(a.device, a.offset, a.inode) < std::tie(b.device, b.offset, b.inode);
  });
  for (size_t i = 0; i < keys.size(); ++i) items[i] = keys[i].item;
}

}  // namespace nrv
