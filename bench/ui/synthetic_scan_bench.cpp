// The memory of a scan of many millions of files, without the file system: a
// scanner of the SHA-256 mode whose walk hands the engine generated records
// (folders 3 to 8 levels deep with 20 to 200 files, names of 8 to 40 bytes,
// sizes of 1 B to 4 KiB that repeat, 5 % duplicates in groups of 2 to 4) and
// whose digests are known at once, as if from the checksum cache. The engine
// runs its own scan over them: file tests, size sort, comparison sort, groups,
// filter, sort and pre-selection. Then the results are sorted by a column and
// the results grid scrolls over them, painting a screenful at a time.
//
// Usage: norvalis_synthetic_scan_bench [FILES] [--sort name|path|size|modified|group]
//                                      [--screens K] [--duplicates PERCENT]
// FILES defaults to 10,000,000, PERCENT (the share of files in duplicate groups)
// to 5, as in a real tree; with 100 every record ends in a group, so that the
// sort and the grid work on as many rows as there are records. After each stage it prints the
// resident memory, the peak within the stage (the kernel's high-water mark, reset before each stage
// through /proc/self/clear_refs) and both per record above what the process held before the scan. A
// benchmark: it times nothing against a goal.
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message_bus.h"
#include "engine/messages.h"
#include "engine/scan_engine.h"
#include "platform/free_memory.h"
#include "scanners/file_sha256.h"
#include "scanners/register_scan_modes.h"
#include "scanners/scanner_sha256.h"
#include "ui/application.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"

namespace {

using nrv::ScanEngine;

// --- memory of the process ---

struct TMemory {
  int64_t resident = 0;  // bytes now
  int64_t peak = 0;      // bytes, the high-water mark since the last reset
  // Bytes the allocator has handed out and not got back: what the process holds,
  // as against what stays resident after freeing (the heap is rarely given back
  // to the kernel while freed blocks lie between blocks still in use).
  int64_t in_use = 0;
};

int64_t StatusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() &&
        line[field.size()] == ':') {
      return std::strtoll(line.c_str() + field.size() + 1, nullptr, 10);
    }
  }
  return 0;
}

TMemory ReadMemory() {
  const struct mallinfo2 heap = mallinfo2();
  return {StatusKiB("VmRSS") * 1024, StatusKiB("VmHWM") * 1024,
          static_cast<int64_t>(heap.uordblks + heap.hblkhd)};
}

// The kernel's peak starts again from what is resident now; false where the
// kernel does not allow it (the peak then covers everything before).
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// --- the generated tree ---

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

constexpr int64_t kLargestSize = 4096;

// Three in five sizes evenly over 1..4096 bytes, the others log-uniformly (many
// very small files), so that every size is shared as in a real tree of small files.
int64_t SizeOf(uint64_t content) {
  const uint64_t h = Mix(content ^ 0x5157ull);
  const double u = static_cast<double>(h >> 11) / 9007199254740992.0;
  if ((h & 0xFF) < 154) return 1 + static_cast<int64_t>(u * kLargestSize) % kLargestSize;
  return std::max<int64_t>(1, static_cast<int64_t>(std::pow(static_cast<double>(kLargestSize), u)));
}

std::string DigestHex(uint64_t content) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex(64, '0');
  for (int part = 0; part < 4; ++part) {
    uint64_t v = Mix(content * 4 + static_cast<uint64_t>(part));
    for (int i = 0; i < 16; ++i, v >>= 4) hex[static_cast<size_t>(part * 16 + i)] = kHex[v & 15];
  }
  return hex;
}

// Which content each file has: file k has its own (content k) unless an affine
// permutation of the file numbers puts it among the first `members` slots; slots
// come in blocks of nine, shared by three groups of 2, 3 and 4 files.
class TContentPlan {
 public:
  // `percent` of the files (rounded down to whole blocks of nine) are duplicates.
  TContentPlan(uint64_t files, uint64_t percent) : files_(files) {
    members_ = static_cast<uint64_t>(static_cast<unsigned __int128>(files) * percent / 100) / 9 * 9;
    step_ = 2654435761ull % files;
    if (step_ == 0) step_ = 1;
    while (std::gcd(step_, files) != 1) ++step_;
  }
  uint64_t ContentOf(uint64_t file) const {
    const uint64_t slot =
        static_cast<uint64_t>((static_cast<unsigned __int128>(step_) * file + 12345) % files_);
    if (slot >= members_) return file;
    const uint64_t in_block = slot % 9;
    return files_ + slot / 9 * 3 + (in_block < 2 ? 0 : in_block < 5 ? 1 : 2);
  }
  uint64_t Groups() const { return members_ / 9 * 3; }
  uint64_t Members() const { return members_; }

 private:
  uint64_t files_;
  uint64_t members_;
  uint64_t step_;
};

const char* const kWords[] = {"report",  "photo",  "IMG",     "scan", "invoice", "backup",
                              "notes",   "draft",  "summary", "data", "final",   "copy",
                              "holiday", "budget", "letter",  "v2",   "2019",    "export"};
const char* const kOtherWords[] = {"Übersicht", "café", "фото", "写真", "Größe", "résumé"};
const char* const kExtensions[] = {"txt", "jpg", "png", "json", "xml",
                                   "c",   "h",   "py",  "html", "csv"};

// A name of 8 to 40 bytes, unique among its folder's entries through `serial`;
// about 4 % with non-ASCII letters, about 3 % with spaces.
std::string MakeName(std::mt19937_64& rng, uint64_t serial, const char* ext) {
  const size_t length = 8 + rng() % 33;
  // Appended rather than concatenated: g++ 12 warns wrongly on "_" + string.
  std::string tail = "_";
  tail += std::to_string(serial);
  if (ext) tail.append(".").append(ext);
  const size_t room = length > tail.size() ? length - tail.size() : 1;
  const char* separator = rng() % 100 < 3 ? " " : "-";
  std::string words;
  if (rng() % 100 < 4) {
    std::string other = kOtherWords[rng() % std::size(kOtherWords)];
    if (other.size() <= room) words = other;
  }
  while (words.size() < room) {
    if (!words.empty()) words += separator;
    words += kWords[rng() % std::size(kWords)];
  }
  // Only ASCII words are ever cut: the non-ASCII one fits whole or is not used.
  words.resize(room);
  return words + tail;
}

struct TPlanFolder {
  std::string path;  // with its trailing separator
  uint32_t files = 0;
  uint64_t first_file = 0;
  std::vector<uint32_t> children;
};

// Folders holding 20 to 200 files each, 3 to 8 levels below the top (each depth
// about as likely), under two levels of folders that hold folders only.
std::vector<TPlanFolder> PlanTree(uint64_t files, const std::string& root) {
  std::mt19937_64 rng(26);
  std::vector<uint32_t> counts;
  for (uint64_t left = files; left > 0;) {
    const uint64_t c = std::min<uint64_t>(20 + rng() % 181, left);
    counts.push_back(static_cast<uint32_t>(c));
    left -= c;
  }
  std::vector<TPlanFolder> plan(1);
  plan[0].path = root;
  std::vector<std::vector<uint32_t>> by_depth(9);
  by_depth[0].push_back(0);
  uint64_t serial = 0;
  auto add = [&](uint32_t parent, size_t depth, uint32_t files_in) {
    TPlanFolder f;
    f.path = plan[parent].path + MakeName(rng, ++serial, nullptr) + "/";
    f.files = files_in;
    const auto index = static_cast<uint32_t>(plan.size());
    plan.push_back(std::move(f));
    plan[parent].children.push_back(index);
    by_depth[depth].push_back(index);
  };
  const auto top = std::max<size_t>(2, std::lround(std::cbrt(counts.size()) / 3));
  for (size_t i = 0; i < top; ++i) add(0, 1, 0);
  for (const uint32_t parent : std::vector<uint32_t>(by_depth[1])) {
    const auto n = 3 + rng() % 10;
    for (size_t i = 0; i < n; ++i) add(parent, 2, 0);
  }
  for (const uint32_t c : counts) {
    size_t depth = 3 + rng() % 6;
    while (by_depth[depth - 1].empty()) --depth;
    const auto& parents = by_depth[depth - 1];
    add(parents[rng() % parents.size()], depth, c);
  }
  uint64_t next = 0;
  for (auto& f : plan) {
    f.first_file = next;
    next += f.files;
  }
  return plan;
}

// --- the scanner that hands the engine generated records ---

class TSyntheticFolder : public nrv::TLocalFolder {
 public:
  TSyntheticFolder(const std::string& path, uint32_t index) : TLocalFolder(path), index_(index) {}
  uint32_t Index() const { return index_; }

 private:
  uint32_t index_;
};

class TSyntheticScanner : public nrv::TScannerSHA256 {
 public:
  TSyntheticScanner(nrv::TScanEngine& engine, const std::vector<TPlanFolder>& plan,
                    const TContentPlan& contents)
      : TScannerSHA256(engine), plan_(plan), contents_(contents) {}

  void Initialize() override {}
  bool FolderExists(const nrv::IFolderPtr&) override { return true; }
  nrv::IFolderPtr GetFolder(const std::string&) override {
    return std::make_shared<TSyntheticFolder>(plan_[0].path, 0);
  }
  std::vector<nrv::IFolderPtr> GetFolders(const nrv::IFolderPtr& folder) override {
    std::vector<nrv::IFolderPtr> result;
    const auto* f = dynamic_cast<const TSyntheticFolder*>(folder.get());
    if (!f) return result;
    for (const uint32_t child : plan_[f->Index()].children) {
      result.push_back(std::make_shared<TSyntheticFolder>(plan_[child].path, child));
    }
    return result;
  }
  // What the walk learns from the directory listing and one status call per
  // entry, made up from the file's number.
  void ScanFolder(const nrv::IFolderPtr& folder) override {
    auto local = std::dynamic_pointer_cast<TSyntheticFolder>(folder);
    if (!local) return;
    const TPlanFolder& planned = plan_[local->Index()];
    if (planned.files == 0) return;
    std::mt19937_64 rng(Mix(planned.first_file));
    std::vector<std::string> names;
    names.reserve(planned.files);
    size_t name_bytes = 0;
    for (uint32_t i = 0; i < planned.files; ++i) {
      names.push_back(MakeName(rng, i, kExtensions[rng() % std::size(kExtensions)]));
      name_bytes += names.back().size();
    }
    local->ReserveNames(name_bytes);
    local->ReserveItems(planned.files);
    local->KeepWholeName();
    for (uint32_t i = 0; i < planned.files; ++i) {
      const uint64_t file = planned.first_file + i;
      nrv::TLocalEntryInfo entry;
      entry.name = std::move(names[i]);
      entry.size = SizeOf(contents_.ContentOf(file));
      entry.modified = nrv::TDateTime::FromSeconds(1'600'000'000 + Mix(file) % 100'000'000);
      entry.changed = entry.modified;
      entry.mode = S_IFREG | 0644;
      entry.links = 1;
      entry.device = 1;
      entry.inode = file + 1;
      engine_.AddFile(CreateFileItem(local, entry));
    }
  }
  // Every digest is known at once, as the checksum cache would give it, and
  // kept as the preparation keeps it: a file that fits in the first block
  // keeps only its first 8 bytes, unless another file of its size shares them
  // (the files come sorted by size, largest first).
  void PrepareComparison(const std::vector<nrv::IFileInfo*>& files,
                         nrv::IPrepareProgress&) override {
    auto digest_of = [&](const nrv::TFileSHA256* f) {
      return DigestHex(contents_.ContentOf(f->Inode() - 1));
    };
    std::vector<nrv::TFileSHA256*> run;
    for (size_t begin = 0, end = 0; begin < files.size(); begin = end) {
      run.clear();
      for (end = begin; end < files.size() && files[end]->GetSize() == files[begin]->GetSize();
           ++end) {
        auto* item = dynamic_cast<nrv::TFileSHA256*>(files[end]);
        if (!item) continue;
        item->TakeCachedFullHash(digest_of(item), /*keep_whole=*/false);
        run.push_back(item);
      }
      auto less = [](const nrv::TFileSHA256* a, const nrv::TFileSHA256* b) {
        return a->ShortDigest().bytes < b->ShortDigest().bytes;
      };
      std::sort(run.begin(), run.end(), less);
      for (size_t a = 0, b = 0; a < run.size(); a = b) {
        for (b = a + 1; b < run.size() && !less(run[a], run[b]); ++b) {
        }
        if (b - a < 2) continue;
        for (size_t k = a; k < b; ++k) {
          if (!run[k]->HasFullHash()) run[k]->TakeCachedFullHash(digest_of(run[k]));
        }
      }
    }
  }

 private:
  const std::vector<TPlanFolder>& plan_;
  const TContentPlan& contents_;
};

// --- the report ---

struct TStage {
  const char* name;
  double seconds;
  TMemory memory;
};

void PrintStages(const std::vector<TStage>& stages, const TMemory& before, uint64_t records) {
  std::printf(
      "\n| stage | seconds | resident MiB | peak in stage MiB | heap in use MiB | "
      "bytes/record resident | bytes/record at peak | bytes/record in use |\n"
      "|---|---|---|---|---|---|---|---|\n");
  const double n = static_cast<double>(records);
  constexpr double kMiB = 1048576.0;
  for (const auto& s : stages) {
    std::printf("| %s | %.2f | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f |\n", s.name, s.seconds,
                static_cast<double>(s.memory.resident) / kMiB,
                static_cast<double>(s.memory.peak) / kMiB,
                static_cast<double>(s.memory.in_use) / kMiB,
                static_cast<double>(s.memory.resident - before.resident) / n,
                static_cast<double>(s.memory.peak - before.resident) / n,
                static_cast<double>(s.memory.in_use - before.in_use) / n);
  }
  std::fflush(stdout);
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "%s\nusage: norvalis_synthetic_scan_bench [FILES] "
               "[--sort name|path|size|modified|group] [--screens K] [--duplicates PERCENT]\n",
               why);
  return 2;
}

bool ParseCount(std::string_view text, uint64_t& value) {
  std::string digits;
  for (char c : text) {
    if (c != ',' && c != '_') digits += c;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t records = 10'000'000;
  uint64_t screens = 200;
  uint64_t duplicates = 5;
  std::string sort_by = "path";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--sort" || arg == "--screens" || arg == "--duplicates") && i + 1 == argc) {
      return Usage((std::string(arg) + " needs a value").c_str());
    }
    if (arg == "--sort") {
      sort_by = argv[++i];
    } else if (arg == "--screens") {
      if (!ParseCount(argv[++i], screens)) return Usage("--screens: not a number");
    } else if (arg == "--duplicates") {
      if (!ParseCount(argv[++i], duplicates) || duplicates > 100) {
        return Usage("--duplicates: a percentage from 0 to 100");
      }
    } else if (arg == "-h" || arg == "--help") {
      return Usage("Generated records through the engine, their groups, a sort and the grid.");
    } else if (!ParseCount(arg, records)) {
      return Usage(("not a number of files: " + std::string(arg)).c_str());
    }
  }
  // The engine counts files in 32 bits.
  if (records < 10 || records > 2'000'000'000) return Usage("FILES: from 10 to 2,000,000,000");
  const std::pair<const char*, nrv::TSupportedAttribute> kSorts[] = {
      {"name", nrv::TSupportedAttribute::atName},
      {"path", nrv::TSupportedAttribute::atPath},
      {"size", nrv::TSupportedAttribute::atSize},
      {"modified", nrv::TSupportedAttribute::atModified},
      {"group", nrv::TSupportedAttribute::atGroup}};
  const auto sort_entry = std::find_if(std::begin(kSorts), std::end(kSorts),
                                       [&](const auto& s) { return sort_by == s.first; });
  if (sort_entry == std::end(kSorts)) return Usage(("unknown --sort: " + sort_by).c_str());

  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // As both programs' start-up does.
  nrv::platform::ReturnLargeBlocksAtOnce();
  QApplication app(argc, argv);
  nrv::ui::ApplyLook(app);
  nrv::RegisterScanModes(ScanEngine());

  using TClock = std::chrono::steady_clock;
  auto started = TClock::now();
  const TContentPlan contents(records, duplicates);
  const std::vector<TPlanFolder> plan = PlanTree(records, "/synthetic/scale/");
  std::printf(
      "%llu records in %zu folders, %llu planned duplicate groups (%llu files); "
      "plan made in %.2f s\n",
      static_cast<unsigned long long>(records), plan.size() - 1,
      static_cast<unsigned long long>(contents.Groups()),
      static_cast<unsigned long long>(contents.Members()),
      std::chrono::duration<double>(TClock::now() - started).count());

  // Mode 0's columns and sort keys, with the generated walk in place of the disk.
  ScanEngine().AddScanner(0, [&](nrv::TScanEngine& engine) {
    return std::make_shared<TSyntheticScanner>(engine, plan, contents);
  });
  ScanEngine().SetScanMode(0);
  nrv::TScanConfig config;
  config.IncludePaths = {plan[0].path};
  config.SkipZeroSize = true;
  config.CacheFileInfo = false;
  ScanEngine().InitializeScan(config);

  const TMemory before = ReadMemory();
  if (!ResetPeak()) {
    std::fprintf(stderr, "note: the peak cannot be reset here; each peak covers all before it\n");
  }
  std::vector<TStage> stages;
  auto stage_start = TClock::now();
  auto finish_stage = [&](const char* name) {
    const auto now = TClock::now();
    stages.push_back(
        {name, std::chrono::duration<double>(now - stage_start).count(), ReadMemory()});
    std::fprintf(stderr, "%s: %.2f s\n", name, stages.back().seconds);
    ResetPeak();
    stage_start = TClock::now();
  };
  // The scan thread announces its stages; each is measured where it begins.
  const auto subscription =
      nrv::MessageBus().Subscribe<nrv::TScanStatusMessage>([&](const nrv::TScanStatusMessage& m) {
        if (m.Status == nrv::TScanStatus::ssProcessing) finish_stage("records (walk)");
        if (m.Status == nrv::TScanStatus::ssFinishing) finish_stage("comparison");
      });
  ScanEngine().StartScan();
  ScanEngine().WaitForScan();
  nrv::MessageBus().Unsubscribe(subscription);
  finish_stage("groups");

  const auto& groups = ScanEngine().GetGroups();
  const size_t shown = ScanEngine().GetFiles().size();
  std::printf("groups found: %zu with %zu files (planned %llu with %llu)\n", groups.size(), shown,
              static_cast<unsigned long long>(contents.Groups()),
              static_cast<unsigned long long>(contents.Members()));

  ScanEngine().SortResults(sort_entry->second, nrv::TSortOrder::soAsc);
  finish_stage(sort_by == "path"       ? "sort by path"
               : sort_by == "name"     ? "sort by name"
               : sort_by == "size"     ? "sort by size"
               : sort_by == "modified" ? "sort by modified"
                                       : "sort by group");

  // The grid at a common window's size, scrolled to `screens` places spread over
  // the list, one screenful painted at each.
  auto grid = std::make_unique<nrv::ui::TResultsGrid>();
  grid->resize(1200, 800);
  grid->show();
  QCoreApplication::processEvents();
  grid->UpdateGrid();
  const int rows = grid->model()->rowCount();
  QImage target(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  const uint64_t places = rows > 0 ? std::max<uint64_t>(1, screens) : 0;
  for (uint64_t i = 0; i < places; ++i) {
    const int row =
        static_cast<int>(static_cast<uint64_t>(rows - 1) * i / std::max<uint64_t>(1, places - 1));
    grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    grid->viewport()->render(&target);
  }
  finish_stage("grid");
  std::printf("grid: %d rows, %llu screenfuls painted\n", rows,
              static_cast<unsigned long long>(places));

  PrintStages(stages, before, records);
  std::printf(
      "\nBefore the scan: %.1f MiB resident (the libraries, the window's look, the plan "
      "of the tree). Per record: (resident, peak or heap in use - the same before) / %llu.\n",
      static_cast<double>(before.resident) / 1048576.0, static_cast<unsigned long long>(records));
  const bool as_planned = groups.size() == contents.Groups() && shown == contents.Members();
  if (!as_planned) std::fprintf(stderr, "the groups differ from the planned ones\n");
  grid.reset();
  return as_planned ? 0 : 1;
}
