/*
 * Runs task(i) for each index on a pool that includes the caller's thread; the threads share one
 * atomic counter and each claims the next unclaimed index until none remain, the read variant
 * holding a folder-descriptor scope on each thread.
 */
#include "scanners/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/folder_fds.h"

namespace nrv {

namespace {

void Run(size_t count, unsigned threads, const std::function<void(size_t)>& task, bool reading) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::optional<platform::TFolderFdScope> scope;
    if (reading) scope.emplace();
    for (size_t i = next++; i < count; i = next++) task(i);
  };
  threads = std::max(1u, threads);
  // No more threads than tasks: count 2 with 8 threads starts 1 extra; count 0 starts none.
  const unsigned extra = count ? static_cast<unsigned>(std::min<size_t>(threads, count)) - 1 : 0;
  std::vector<std::thread> pool;
  pool.reserve(extra);
  for (unsigned t = 0; t < extra; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  Run(count, threads, task, false);
}

void ParallelRead(size_t count, unsigned threads, const std::function<void(size_t)>& task) {
  Run(count, threads, task, true);
}

}  // namespace nrv
