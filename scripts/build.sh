#!/usr/bin/env bash
# Configures and builds Norvalis into build/ (or build-asan/ with NORVALIS_SANITIZE=1)
# and prints the folder's name on standard output.
#   scripts/build.sh            the build's progress goes to standard error
#   scripts/build.sh --quiet    the progress goes to <folder>/build.log and is shown
#                               only when the build fails
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=0
if [ "${1:-}" = "--quiet" ]; then
  quiet=1
fi
if [ "${NORVALIS_SANITIZE:-0}" = "1" ]; then
  dir=build-asan
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALIS_SANITIZE=ON -DNORVALIS_BUILD_BENCH=OFF)
else
  dir=build
  extra=(-DCMAKE_BUILD_TYPE=Release)
fi
build() {
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
  fi
  cmake --build "$dir" -- -k 0
}
if [ "$quiet" = "1" ]; then
  if [ ! -f "$dir/build.ninja" ]; then
    echo "Building Norvalis for the first time; this takes a few minutes." >&2
  fi
  mkdir -p "$dir"
  if ! build >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    echo "The build failed; its output is above and in $dir/build.log." >&2
    exit 1
  fi
else
  build >&2
fi
echo "$dir"
