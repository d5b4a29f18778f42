// Micro benchmarks of the pieces a scan spends its time in: digests of the first
// block and of whole-file blocks, CRC-32, file-mask tests, the folder walk and the
// checksum cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app_data.h"
#include "engine/file_mask.h"
#include "engine/scan_engine.h"
#include "engine/scan_records.h"
#include "scanners/file_hasher.h"
#include "scanners/register_scan_modes.h"
#include "services/code_utils.h"

namespace {

std::vector<unsigned char> RandomBytes(size_t n) {
  std::vector<unsigned char> out(n);
  std::mt19937_64 rng(42);
  for (auto& b : out) b = static_cast<unsigned char>(rng());
  return out;
}

void BM_Sha256(benchmark::State& state) {
  const auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nrv::Sha256Hex(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(nrv::kFirstBlockSize)->Arg(nrv::kHashBlockSize);

void BM_Crc32(benchmark::State& state) {
  // The largest block a single call takes (its length is 16-bit).
  constexpr uint16_t kBlock = 65521;
  const auto data = RandomBytes(kBlock);
  uint32_t crc = 0;
  for (auto _ : state) {
    nrv::UpdateCrc32(data.data(), kBlock, crc);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_Crc32);

// Names as a scan meets them, tested against a few kinds of masks.
void BM_FileMask(benchmark::State& state) {
  static const char* const kMasks[] = {"*.*", "*.jpg", "IMG_????.JP*", "[a-m]*report*.doc?"};
  const std::string mask = kMasks[state.range(0)];
  const std::vector<std::string> names = {
      "IMG_2041.JPG", "holiday photo.jpeg", "Annual Report 2023.docx", "notes.txt",
      "a-very-long-file-name-that-goes-on-and-on-without-a-match.tar.gz", "Mörkö.jpg"};
  for (auto _ : state) {
    for (const auto& n : names) benchmark::DoNotOptimize(nrv::MatchesFileMask(mask, n));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
  state.SetLabel(mask);
}
BENCHMARK(BM_FileMask)->DenseRange(0, 3);

// A folder of 10,000 small files in 100 subfolders, removed when the program ends.
class TWalkTree {
 public:
  static constexpr int kFolders = 100;
  static constexpr int kFilesPerFolder = 100;

  TWalkTree() {
    std::string templ =
        (std::filesystem::temp_directory_path() / "norvalis-walk-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
    for (int d = 0; d < kFolders; ++d) {
      const auto folder = std::filesystem::path(path_) / ("folder" + std::to_string(d));
      std::filesystem::create_directory(folder);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::ofstream(folder / ("file" + std::to_string(f) + ".dat"), std::ios::binary)
            << d << '/' << f;
      }
    }
  }
  ~TWalkTree() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_WalkTenThousandFiles(benchmark::State& state) {
  static const TWalkTree tree;
  nrv::TScanEngine engine;
  nrv::RegisterScanModes(engine);
  nrv::TScanConfig config;
  config.IncludePaths = {tree.Path()};
  config.CacheFileInfo = false;
  // The name mode compares names only, so the scan is the walk and the grouping
  // without reading any content.
  engine.SetScanMode(2);
  for (auto _ : state) {
    engine.InitializeScan(config);
    engine.StartScan();
    engine.WaitForScan();
    benchmark::DoNotOptimize(engine.GetGroups().size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TWalkTree::kFolders *
                          TWalkTree::kFilesPerFolder);
}
BENCHMARK(BM_WalkTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The checksum cache, batch by batch as a first scan fills it and a second one
// reads it: rows of 8,192 files at paths as deep as a generated tree's, written
// to a fresh database in one transaction a batch, then looked up.
class TCacheRows {
 public:
  static constexpr size_t kBatch = 8192;

  TCacheRows() {
    std::string templ = (std::filesystem::temp_directory_path() / "norvalis-cache-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = templ;
  }
  ~TCacheRows() {
    nrv::AppData().Close();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string NewDatabase() { return folder_ + "/cache" + std::to_string(databases_++) + ".db"; }
  // Batch `n` of a tree: 40 files a folder, 8 levels deep.
  static std::vector<nrv::TCacheDigestEntry> Batch(size_t n) {
    std::vector<nrv::TCacheDigestEntry> rows(kBatch);
    for (size_t i = 0; i < kBatch; ++i) {
      const uint64_t file = n * kBatch + i;
      auto& key = rows[i].key;
      key.path = "/var/tmp/norvalis-bench/m1-seed1/tree/archive-photos_3/2019-summer_" +
                 std::to_string(file / 4000) + "/camera-uploads_" + std::to_string(file / 40) +
                 "/IMG_" + std::to_string(file) + "-edited.jpg";
      key.size = static_cast<int64_t>(1 + file % 4096);
      key.modified.ns = 1700000000000000000 + static_cast<int64_t>(file);
      key.changed = key.modified;
      key.inode = 1000000 + file;
      for (size_t b = 0; b < rows[i].digest.size(); ++b)
        rows[i].digest[b] = static_cast<uint8_t>((file >> (8 * (b % 8))) + b);
    }
    return rows;
  }

 private:
  std::string folder_;
  int databases_ = 0;
};

TCacheRows& CacheRows() {
  static TCacheRows rows;
  return rows;
}

// Time a batch takes to be written, as the database grows to `range(0)` batches.
void BM_CacheSave(benchmark::State& state) {
  const auto batches = static_cast<size_t>(state.range(0));
  std::vector<std::vector<nrv::TCacheDigestEntry>> rows;
  for (size_t n = 0; n < batches; ++n) rows.push_back(TCacheRows::Batch(n));
  for (auto _ : state) {
    state.PauseTiming();
    nrv::AppData().SetDatabase(CacheRows().NewDatabase());
    state.ResumeTiming();
    for (const auto& batch : rows) nrv::AppData().SaveFileDigests(batch);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batches * TCacheRows::kBatch));
}
BENCHMARK(BM_CacheSave)
    ->Arg(16)
    ->Arg(122)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CacheFind(benchmark::State& state) {
  const auto batches = static_cast<size_t>(state.range(0));
  std::vector<std::vector<nrv::TCacheKey>> keys(batches);
  nrv::AppData().SetDatabase(CacheRows().NewDatabase());
  for (size_t n = 0; n < batches; ++n) {
    const auto rows = TCacheRows::Batch(n);
    nrv::AppData().SaveFileDigests(rows);
    for (const auto& row : rows) keys[n].push_back(row.key);
  }
  for (auto _ : state) {
    for (const auto& batch : keys) benchmark::DoNotOptimize(nrv::AppData().FindFileDigests(batch));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batches * TCacheRows::kBatch));
}
BENCHMARK(BM_CacheFind)->Arg(16)->Arg(122)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
