#!/usr/bin/env bash
# Runs an installed Norvalis from wherever its files were put (a DESTDIR of
# `cmake --install`, a Debian package unpacked with dpkg-deb -x) and checks that
# it finds its own modules, languages and data there, not those of the build
# tree or of another installation.
#   check_installed.sh PREFIX VERSION APP_ID
# PREFIX is the folder holding bin/, lib/ and share/ (ROOT/usr for a package);
# APP_ID the name of the desktop entry, icons and AppStream data.
set -euo pipefail
prefix=$(realpath "$1")
version=$2
cli="$prefix/bin/norvalis-cli"
id=$3

fail() {
  echo "check_installed: $*" >&2
  exit 1
}

for f in bin/norvalis-cli bin/norvalis lib/norvalis/libnorvalis_audio.so \
  lib/norvalis/libnorvalis_mail.so lib/norvalis/libnorvalis_workbook.so \
  share/norvalis/Languages/de.lng share/doc/norvalis/guide/en/index.html \
  share/doc/norvalis/guide/de/quick-start.html share/doc/norvalis/copyright \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/128x128/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
  share/man/man1/norvalis.1.gz share/man/man1/norvalis-cli.1.gz; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: no settings, cache, journal or log of the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_STATE_HOME="$work/home/.local/state" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
# The installed layout alone must lead the program to its modules.
unset NORVALIS_MODULE_DIR

out=$("$cli" --version)
[[ "$out" == *"$version"* ]] || fail "norvalis-cli --version says '$out', not $version"

# A small tree with one pair of duplicates; the export is in German, which only
# the installed language file can give.
mkdir -p "$work/tree/a" "$work/tree/b"
printf 'the same content\n' >"$work/tree/a/one.txt"
printf 'the same content\n' >"$work/tree/b/two.txt"
printf 'other content\n' >"$work/tree/b/three.txt"
printf '[Preferences]\r\nLanguage=de\r\n' >"$work/de.appsettings"
out=$("$cli" --settings "$work/de.appsettings" scan --quiet --no-cache \
  --export "csv:$work/report.csv" "$work/tree") || fail "the scan of a small tree failed"
[[ "$out" == *"/a/one.txt"* && "$out" == *"/b/two.txt"* && "$out" != *three.txt* ]] ||
  fail "the scan found other groups than the one pair: $out"
grep -q "\"Pfad\"" "$work/report.csv" ||
  fail "the German report has no German headers: the installed Languages folder was not found"

# Music: two recordings of the same sound whose bytes differ, found only when
# the audio module decodes them. LD_DEBUG names every library loaded, so the
# module's origin is checked too.
python3 - "$work/music" <<'PY'
import math, os, struct, sys, wave
out = sys.argv[1]
os.makedirs(out)
rate = 22050
for name, gain in (("loud.wav", 0.8), ("soft.wav", 0.6)):
    with wave.open(os.path.join(out, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for i in range(rate * 12):
            t = i / rate
            # A melody of changing tones, so that the sound has a fingerprint.
            f = 220 * 2 ** (int(t * 4) % 12 / 12)
            frames += struct.pack("<h", int(32767 * gain * math.sin(2 * math.pi * f * t)))
        w.writeframes(bytes(frames))
PY
out=$(LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$cli" scan --quiet --no-cache --mode music \
  --fingerprint "$work/music") || fail "the music scan failed"
[[ "$out" == *loud.wav* && "$out" == *soft.wav* ]] ||
  fail "the music scan did not find the two recordings of one sound: $out"
# Every attempt counts: one that failed here and then succeeded in the build
# tree would otherwise pass.
loaded=$(grep -hos "file=[^ ]*/libnorvalis_audio\.so" "$work"/ld.* | cut -d= -f2 | sort -u)
[ -n "$loaded" ] || fail "the audio module was not loaded"
for file in $loaded; do
  [ "$(realpath "$file")" = "$prefix/lib/norvalis/libnorvalis_audio.so" ] ||
    fail "the audio module was loaded from $file, not from $prefix/lib/norvalis"
done

echo "check_installed: $prefix runs with its own modules and languages"
