// The preparation of the music comparison: exact copies by digest, every file
// opened once on every core, then the groups as connected components.
#include <algorithm>
#include <map>
#include <thread>

#include "engine/scan_engine.h"
#include "scanners/audio/similarity_groups.h"
#include "scanners/digest_preparation.h"
#include "scanners/file_music.h"
#include "scanners/parallel_for.h"
#include "scanners/scanner_music.h"
#include "services/app_log.h"
#include "services/text.h"

namespace nrv {

namespace {

// The digests are a small part of the work; progress counts the audio. While
// they are taken no remaining time is given: the decoding that follows goes at
// a pace of its own.
class TNamesOnly : public IPrepareProgress {
 public:
  explicit TNamesOnly(IPrepareProgress& inner) : inner_(inner) {}
  void AddProcessed(int64_t, const std::string& current) override {
    inner_.AddProcessed(0, current);
  }
  bool StopRequested() const override { return inner_.StopRequested(); }
  void BeginStage(const TWorkPlan&) override { inner_.BeginStage({{}, {}, true}); }

 private:
  IPrepareProgress& inner_;
};

// What must agree before anything else: base name and extension when asked.
std::string NameKey(const TFileMusic& f, const TScanConfig& cfg) {
  std::string key;
  if (cfg.IncludeFileName) key += text::FoldCase(f.GetBaseName());
  key += '\0';
  if (cfg.IncludeExtension) key += text::FoldCase(f.GetFileType());
  return key;
}

unsigned DecoderThreads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

void TScannerMusic::PrepareComparison(const std::vector<IFileInfo*>& files,
                                      IPrepareProgress& progress) {
  const TScanConfig& cfg = engine_.ScanSettings();
  const TMusicScanInfo& music = cfg.MusicScanSettings;
  std::vector<TFileMusic*> items;
  std::vector<IFileInfo*> by_size;
  for (IFileInfo* f : files) {
    if (auto* m = dynamic_cast<TFileMusic*>(f)) {
      items.push_back(m);
      by_size.push_back(f);
    }
  }
  // Names decide the order among equal keys later, so the groups and their
  // numbers do not depend on the order in which the walk found the files.
  std::sort(items.begin(), items.end(), [](const TFileMusic* a, const TFileMusic* b) {
    return a->GetFullName() < b->GetFullName();
  });
  std::stable_sort(by_size.begin(), by_size.end(), [](const IFileInfo* a, const IFileInfo* b) {
    return a->GetSize() > b->GetSize();
  });

  // 1. Exact copies: whole-file digests where sizes (and names) agree.
  TNamesOnly quiet(progress);
  PrepareDigests(engine_, by_size, quiet);
  if (progress.StopRequested()) return;
  std::vector<std::string> name_keys(items.size());
  std::map<std::pair<std::string, std::array<uint8_t, 32>>, std::vector<uint32_t>> copies;
  for (uint32_t i = 0; i < items.size(); ++i) {
    name_keys[i] = NameKey(*items[i], cfg);
    if (items[i]->FullDigest().state == TDigest::kValue) {
      copies[{name_keys[i], items[i]->FullDigest().bytes}].push_back(i);
    }
  }
  // The first of each set of copies (by name) stands for the others.
  std::vector<int64_t> stands_for(items.size(), -1);
  std::vector<char> is_copy(items.size(), 0);
  for (const auto& [key, members] : copies) {
    if (members.size() < 2) continue;
    for (size_t k = 0; k < members.size(); ++k) {
      is_copy[members[k]] = 1;
      if (k > 0) stands_for[members[k]] = members[0];
    }
  }

  // 2. Every file opened once, in the order the disk serves best (as
  // SortForReading): stream information and tags, and in fingerprint mode the
  // fingerprint of each file that stands for itself.
  std::vector<uint32_t> order(items.size());
  for (uint32_t i = 0; i < items.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return std::make_pair(items[a]->Device(), items[a]->Inode()) <
           std::make_pair(items[b]->Device(), items[b]->Inode());
  });
  const auto stop = [&progress] { return progress.StopRequested(); };
  // Opening a file for its tags reads little of it; a fingerprint decodes all of it.
  const auto work_of = [&](uint32_t i) {
    const bool want = music.FUseFingerprint && stands_for[i] < 0;
    return TWorkAmount{1, want ? items[i]->GetSize() : 0};
  };
  TWorkPlan plan;
  for (uint32_t i = 0; i < items.size(); ++i) plan.certain += work_of(i);
  progress.BeginStage(plan);
  ParallelFor(order.size(), DecoderThreads(), [&](size_t k) {
    if (progress.StopRequested()) return;
    const uint32_t i = order[k];
    TFileMusic* f = items[i];
    const bool want = music.FUseFingerprint && stands_for[i] < 0;
    if (!f->Analyze(want, stop)) {
      AppLog().WriteLog("File skipped (content): " + f->GetDisplayName(), 3);
      f->SetUnreadable();
    }
    progress.AddWork(work_of(i));
    progress.AddProcessed(f->GetSize(), f->GetName());
  });
  if (progress.StopRequested()) return;
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (stands_for[i] >= 0) items[i]->ShareFingerprint(*items[static_cast<size_t>(stands_for[i])]);
  }

  // 3. Groups: connected components of copies and of matching pairs.
  audio::TDisjointSets sets(items.size());
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (stands_for[i] >= 0) sets.Union(static_cast<uint32_t>(stands_for[i]), i);
  }
  std::map<std::string, std::vector<uint32_t>> by_names;
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (items[i]->Opened() && stands_for[i] < 0) by_names[name_keys[i]].push_back(i);
  }
  const bool any_tag = AnyTagChosen(music.FTags);
  for (const auto& [names, members] : by_names) {
    if (members.size() < 2) continue;
    if (music.FUseFingerprint) {
      std::vector<const audio::TFingerprint*> prints;
      for (uint32_t i : members) prints.push_back(&items[i]->Fingerprint());
      audio::TDisjointSets local(members.size());
      audio::JoinSimilar(prints, SimilarityThreshold(music), local, nullptr, stop);
      for (uint32_t k = 0; k < members.size(); ++k) sets.Union(members[local.Find(k)], members[k]);
    } else if (any_tag) {
      std::map<std::string, uint32_t> first_with;
      for (uint32_t i : members) {
        const std::string key = MusicTagKey(items[i]->Tags(), music.FTags);
        if (key.empty()) continue;
        auto [it, added] = first_with.emplace(key, i);
        if (!added) sets.Union(it->second, i);
      }
    }
    if (progress.StopRequested()) return;
  }

  // 4. Each component gets a number, in the order of its first name; a file is
  // ready when it is audio and either a copy of another or has what its
  // comparison needs.
  std::vector<uint32_t> key_of_root(items.size(), 0);
  uint32_t next_key = 0;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const uint32_t root = sets.Find(i);
    if (key_of_root[root] == 0) key_of_root[root] = ++next_key;
    TFileMusic& f = *items[i];
    f.SetGroupKey(key_of_root[root]);
    const bool data = music.FUseFingerprint ? !f.Fingerprint().Empty() : f.Tags().FError.empty();
    f.SetReady(f.Opened() && !f.ContentUnreadable() && (is_copy[i] != 0 || data));
  }
}

}  // namespace nrv
