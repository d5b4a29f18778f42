#!/usr/bin/env bash
# Builds the Debian package norvalis_<version>_amd64.deb with CPack, checks it
# with lintian and runs the programs from the unpacked package.
#   scripts/package.sh [BUILD_FOLDER]    the build folder, build-pkg by default
# The package is left in the build folder; its path is printed on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh package
dir=${1:-build-pkg}
# A build of its own: the prefix the package installs to, no tests or
# benchmarks, and the link hardening Debian's own packages have (read-only
# relocations, bound at start).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DNORVALIS_BUILD_TESTS=OFF -DNORVALIS_BUILD_BENCH=OFF \
  "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" \
  "-DCMAKE_MODULE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now" >&2
cmake --build "$dir" >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb="$dir/norvalis_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$dir" && cpack -G DEB >&2)
[ -f "$deb" ] || { echo "package.sh: CPack made no $deb" >&2; exit 1; }

# The package unpacked into a folder of its own, run from there: it must find
# its modules, languages and data beside itself.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop=("$root"/usr/share/applications/*.desktop)
packaging/tests/check_installed.sh "$root/usr" "$version" "$(basename "${desktop[0]}" .desktop)" >&2

# Errors fail the build; warnings and notes are shown.
lintian --info --display-info --no-tag-display-limit "$deb" >&2 || {
  echo "package.sh: lintian reports errors in $deb" >&2
  exit 1
}
echo "$deb"
