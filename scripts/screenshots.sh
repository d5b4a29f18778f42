#!/usr/bin/env bash
# Renders the main window in each of its states, and the dialogs, to PNG files
# under build/screenshots/: in English (en/), in German (de/) and in English at
# 200 % scaling (en-200/). Every picture is 920 × 600 logical pixels.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh)
cmake --build "$dir" --target norvalis_screenshots >/dev/null
shots="$dir/screenshots"
rm -rf "$shots"
tool="$dir/tests/norvalis_screenshots"
export QT_QPA_PLATFORM=offscreen
"$tool" "$shots/en" en
"$tool" "$shots/de" de
QT_SCALE_FACTOR=2 "$tool" "$shots/en-200" en
