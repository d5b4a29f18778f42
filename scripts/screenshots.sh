#!/usr/bin/env bash
# Renders the main window in each of its states, and the dialogs, to PNG files
# under build/screenshots/: in English (en/), in German (de/), and in both at
# 200 % scaling (en-200/, de-200/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh --quiet)
shots="$dir/screenshots"
rm -rf "$shots"
tool="$dir/tests/norvalis_screenshots"
mkdir -p "$shots"
# A screen large enough for the window at 200 %, so that menus and balloons open
# where they would on a real screen instead of being pushed inside a small one.
cat >"$shots/offscreen.json" <<'JSON'
{ "screens": [ { "name": "Screen", "x": 0, "y": 0, "width": 3840, "height": 2400,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$PWD/$shots/offscreen.json"
# The offscreen platform says which window calls it cannot carry out; that is noise here.
quiet_platform() { grep -v "This plugin does not support" >&2 || true; }
"$tool" "$shots/en" en 2> >(quiet_platform)
"$tool" "$shots/de" de 2> >(quiet_platform)
QT_SCALE_FACTOR=2 "$tool" "$shots/en-200" en 2> >(quiet_platform)
QT_SCALE_FACTOR=2 "$tool" "$shots/de-200" de 2> >(quiet_platform)

# The user guide's pictures (docs/guide/images/<language>/, which the guide's
# pages show) made again from the pictures above, shrunk to the width the
# guide's pages show them at. Run this script after a change to the window
# that the guide's pictures show, and commit the pictures that changed.
scripts/install-deps.sh screenshots
refresh_guide_pictures() {
  local from=$1 to=$2
  mkdir -p "$to"
  local shot name
  for shot in 1c-setup-folders-masks-limits:step1 4-done-duplicates-found:step2 \
              6-resolving:step3 11-delete-dialog:delete-dialog; do
    name=${shot#*:}
    # 960 pixels wide in 256 colours: small enough for the tree, still sharp.
    convert "$from/${shot%%:*}.png" -resize 960x -strip -colors 256 "PNG8:$to/$name.png"
  done
}
for lang in en de; do
  refresh_guide_pictures "$shots/$lang" "docs/guide/images/$lang"
done
