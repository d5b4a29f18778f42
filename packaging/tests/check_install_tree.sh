#!/usr/bin/env bash
# Installs the build tree into a temporary folder with `cmake --install` and
# runs the installed program from there (check_installed.sh).
#   check_install_tree.sh BUILD_FOLDER VERSION APP_ID
set -euo pipefail
build=$1
version=$2
id=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1 || {
  cat "$root/install.log" >&2
  exit 1
}
"$(dirname "$0")/check_installed.sh" "$root/usr" "$version" "$id"
