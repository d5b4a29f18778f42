#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) in build-fuzz with clang, ASan and
# UBSan, and runs each for a bounded time, starting from its seed corpus.
#   scripts/fuzz.sh [SECONDS_PER_PARSER] [HARNESS...]
# Needs clang and libclang-rt-14-dev (scripts/install-deps.sh fuzz).
# Default: 600 seconds for each of the seven harnesses. Findings (crash-*,
# leak-*, timeout-*, oom-*) land in build-fuzz/findings/<harness>/; the
# corpus each run grows stays in build-fuzz/corpus/<harness>/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(scan_data settings language workbook mail audio_tags update_list)
fi
build=${NORVALIS_FUZZ_BUILD:-$root/build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALIS_FUZZ=ON \
    -DNORVALIS_BUILD_UI=OFF -DNORVALIS_BUILD_TESTS=OFF -DNORVALIS_BUILD_BENCH=OFF
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
nice -n 5 ninja -C "$build" "${targets[@]}"

# The modules are the ones built beside the harnesses, never installed ones.
export NORVALIS_MODULE_DIR="$build/modules"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for h in "${harnesses[@]}"; do
  corpus="$build/corpus/$h"
  findings="$build/findings/$h"
  mkdir -p "$corpus" "$findings"
  seeds="$root/fuzz/corpus/$h"
  log="$build/findings/$h.log"
  echo "== fuzz_$h for ${seconds}s (log: $log)"
  # -rss_limit_mb: a parser that swells past 2 GiB on a small input is a finding.
  if ! "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$seeds" >"$log" 2>&1; then
    echo "   finding: see $log and $findings/"
    status=1
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|Done [0-9]+ runs" "$log" | sed 's/^/   /' || true
done
exit $status
