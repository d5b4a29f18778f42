// The results grid over a generated result set (no disk): a refresh after the
// result set changed, a sort by header click, painting one screenful of rows
// and the chart's counts, at a thousand and at a million rows. The window's look (style sheet,
// fonts) is the program's own, on the offscreen platform.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/group.h"
#include "engine/scan_engine.h"
#include "scanners/local_file.h"
#include "scanners/local_folder.h"
#include "scanners/register_scan_modes.h"
#include "ui/application.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"

namespace {

using nrv::ScanEngine;

// Resident memory of the process in bytes.
int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// `rows` items in groups of two to four, spread over a thousand folders, with
// sizes and times that repeat as a real scan's do. Loaded into the engine.
void LoadResults(int rows) {
  static int loaded = -1;
  if (loaded == rows) return;
  loaded = rows;
  std::mt19937 rng(7);
  std::vector<nrv::TLocalFolderPtr> folders;
  for (int i = 0; i < 1000; ++i) {
    folders.push_back(
        std::make_shared<nrv::TLocalFolder>("/home/user/Pictures/Trip " + std::to_string(i) + "/"));
  }
  std::vector<nrv::TGroupPtr> groups;
  int made = 0;
  while (made < rows) {
    auto group = std::make_shared<nrv::TGroup>();
    group->SetGroupNo(static_cast<int32_t>(groups.size() + 1));
    const int members = std::min(rows - made, 2 + static_cast<int>(rng() % 3));
    const int64_t size = 1000 + static_cast<int64_t>(rng() % 5'000'000);
    for (int m = 0; m < members; ++m) {
      nrv::TLocalEntryInfo entry;
      entry.name = "IMG_" + std::to_string(rng() % 100000) + ".jpg";
      entry.size = size;
      entry.modified = nrv::TDateTime::FromSeconds(1'700'000'000 + rng() % 10'000'000);
      entry.mode = S_IFREG | 0644;
      auto item = folders[rng() % folders.size()]->MakeItem<nrv::TLocalFile>(entry);
      item->SetIndex(made);
      group->Add(item);
      ++made;
    }
    groups.push_back(group);
  }
  ScanEngine().SortResults(nrv::TSupportedAttribute::atGroup, nrv::TSortOrder::soAsc);
  ScanEngine().SetResults(std::move(groups));
}

// A grid of a common window's size.
std::unique_ptr<nrv::ui::TResultsGrid> MakeGrid() {
  auto grid = std::make_unique<nrv::ui::TResultsGrid>();
  grid->resize(1200, 800);
  grid->show();
  QCoreApplication::processEvents();
  return grid;
}

void BM_UpdateGrid(benchmark::State& state) {
  LoadResults(static_cast<int>(state.range(0)));
  auto grid = MakeGrid();
  const int64_t before = ResidentBytes();
  grid->UpdateGrid();
  const int64_t after = ResidentBytes();
  for (auto _ : state) grid->UpdateGrid();
  state.counters["rows"] = grid->model()->rowCount();
  state.counters["model_bytes_per_row"] =
      static_cast<double>(after - before) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_UpdateGrid)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Each click on the same header reverses the order: every iteration is a full
// sort of the results and the grid's refresh.
void BM_HeaderClickSort(benchmark::State& state) {
  LoadResults(static_cast<int>(state.range(0)));
  auto grid = MakeGrid();
  grid->UpdateGrid();
  const int column = static_cast<int>(state.range(1));
  for (auto _ : state) {
    grid->SortByColumn(column);
    grid->UpdateGrid();
  }
  ScanEngine().SortResults(nrv::TSupportedAttribute::atGroup, nrv::TSortOrder::soAsc);
}
BENCHMARK(BM_HeaderClickSort)
    ->Args({1'000'000, nrv::ui::colSize})
    ->Args({1'000'000, nrv::ui::colPath})
    ->Args({1'000'000, nrv::ui::colFileName})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// One screenful of rows (about 32 at 1200 × 800) painted from the middle of the list.
void BM_PaintScreenful(benchmark::State& state) {
  LoadResults(static_cast<int>(state.range(0)));
  auto grid = MakeGrid();
  grid->UpdateGrid();
  grid->scrollTo(grid->model()->index(grid->model()->rowCount() / 2, 0));
  QImage target(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    grid->viewport()->render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["rows_shown"] =
      grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
}
BENCHMARK(BM_PaintScreenful)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The counts the chart shows when no row is focused.
void BM_ChartCounts(benchmark::State& state) {
  LoadResults(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ScanEngine().GetResultStats());
}
BENCHMARK(BM_ChartCounts)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  nrv::ui::ApplyLook(app);
  nrv::RegisterScanModes(ScanEngine());
  ScanEngine().SetScanMode(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
