// Times the reports, the saved scan and its import on 1,000,000 generated
// results, with the peak memory each step adds to the results' own.
//
//   norvalis_export_bench [ITEMS] [FOLDER]
//
// Each step is timed once (a step of a second or more needs no repetitions);
// the peak resident memory is reset before each step through
// /proc/self/clear_refs, so every figure is that step's own.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/export_data.h"
#include "engine/group.h"
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"
#include "scanners/register_scan_modes.h"
#include "services/app_settings.h"

namespace {

using namespace nrv;

// Resident and peak resident memory in KiB, from /proc/self/status.
long StatusKiB(const char* key) {
  // Reads the status file line by line until one starts with `key`; `rfind(key, 0) == 0` is a
  // prefix test. `atol` skips the blanks after the key and stops at the unit, so "VmRSS:    20480
  // kB" gives 20480. It returns -1 when no line matches or the file cannot be opened.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// The result is whether the stream is still good after the write. When it fails, Step adds "(peak
// not reset)", because the peak it reads then also covers everything before the step.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out);
}

// Pairs of duplicates spread over 1,000 folders, with paths of a usual length.
void Generate(TScanEngine& engine, size_t count) {
  // Every item goes into one of these 1,000 folders, each with its own numbered path.
  std::vector<TLocalFolderPtr> folders;
  for (int i = 0; i < 1000; ++i) {
    folders.push_back(std::make_shared<TLocalFolder>("/home/someone/Documents/Archive/project-" +
                                                     std::to_string(i) + "/"));
  }
  std::vector<TGroupPtr> groups;
  groups.reserve(count / 2 + 1);
  // Each even `i` opens a new group, so items `i` and `i + 1` share one. An odd count leaves the
  // last group with a single item: count 5 gives {0,1}, {2,3}, {4}. That last group is why the
  // reserve is `count / 2 + 1`.
  for (size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      groups.push_back(std::make_shared<TGroup>());
      // The size is read after the push, so group numbers start at 1.
      groups.back()->SetGroupNo(static_cast<int32_t>(groups.size()));
    }
    TLocalEntryInfo e;
    // Both members of a pair share a number and a size. For i = 6 the name is "report-3.pdf" and
    // for i = 7 it is "report-3 copy.pdf", and both sizes are 10,000 + 3 × 7 = 10,021.
    e.name = "report-" + std::to_string(i / 2) + (i % 2 ? " copy" : "") + ".pdf";
    e.size = static_cast<int64_t>(10'000 + (i / 2) * 7);
    // Each item is 61 seconds later than the one before, so no two modification times are equal.
    e.modified = TDateTime::FromSeconds(1'600'000'000 + static_cast<int64_t>(i) * 61);
    e.mode = S_IFREG | 0644;
    // The factor 7919 scatters neighbouring items over the folders: i = 1 lands in folder 7919 %
    // 1000 = 919.
    auto item = folders[(i * 7919) % folders.size()]->MakeItem<TLocalFile>(e);
    // Only the second item of each pair, the odd `i`, is checked.
    item->SetChecked(i % 2 == 1);
    groups.back()->Add(item);
  }
  engine.SetResults(std::move(groups));
}

void Step(const char* name, const std::string& file, long results_kib,
          const std::function<bool()>& run) {
  // `before` is taken before the reset, so `peak - before` is the most this step added above what
  // was resident at its start. That figure is also shown as a multiple of the results' own memory.
  const long before = StatusKiB("VmRSS:");
  const bool reset = ResetPeak();
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = run();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long peak = StatusKiB("VmHWM:");
  struct stat st {};
  // An empty file name, or a file that `stat` cannot find, is reported as 0 MiB.
  const long long size = file.empty() || stat(file.c_str(), &st) != 0 ? 0 : st.st_size;
  std::printf("%-22s %7.2f s  %8.1f MiB added at peak%s (%.2f x results)  file %7.1f MiB%s\n", name,
              s, (peak - before) / 1024.0, reset ? "" : " (peak not reset)",
              static_cast<double>(peak - before) / static_cast<double>(results_kib),
              static_cast<double>(size) / (1 << 20), ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  // `strtoull` gives 0 for text that is not a number.
  const size_t items = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
  // The process id in the name keeps the files of runs that overlap apart.
  const std::string base = folder + "/nrv-export-bench-" + std::to_string(getpid());

  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(0);
  TAppSettings settings;
  settings.ResetToDefaults();

  const long start_kib = StatusKiB("VmRSS:");
  const auto t0 = std::chrono::steady_clock::now();
  Generate(engine, items);
  const double gen_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The results' own memory is the growth of resident memory across Generate. Step divides by it.
  const long results_kib = StatusKiB("VmRSS:") - start_kib;
  std::printf("%zu results generated in %.2f s, %.1f MiB of their own\n", engine.GetFiles().size(),
              gen_s, results_kib / 1024.0);

  for (auto f :
       {TExportFormat::efTxt, TExportFormat::efCsv, TExportFormat::efHtml, TExportFormat::efXls}) {
    // Each report is removed right after its step, so at most one report is on disk at a time.
    const std::string file = base + "." + ExportExtension(f);
    const std::string name = "export " + ExportExtension(f);
    Step(name.c_str(), file, results_kib,
         [&] { return ExportResults(engine, f, false, file) == TExportOutcome::eoWritten; });
    std::remove(file.c_str());
  }
  const std::string scan = base + ".scandata";
  // The save must come before the import, which reads this same file.
  Step("save scan data", scan, results_kib,
       [&] { return SaveScanDataFile(engine, settings, scan); });
  size_t read = 0;
  Step("import scan data", scan, results_kib, [&] {
    read = LoadScanDataFile(settings, scan).size();
    // The import only counts as succeeded when it returns exactly as many entries as were
    // generated.
    return read == items;
  });
  std::remove(scan.c_str());
  return 0;
}
