#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Norvalis needs.
# Idempotent: when everything is present it changes nothing and asks for nothing.
# Usage: install-deps.sh          what building, testing and running need
#        install-deps.sh bench    also what the benchmark scripts in bench/ need
#        install-deps.sh fuzz     also what scripts/fuzz.sh needs (clang, libFuzzer)
#        install-deps.sh screenshots  also what scripts/screenshots.sh needs
#        install-deps.sh package  also what scripts/package.sh needs
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config git
  # core library
  libsqlite3-dev zlib1g-dev libssl-dev libicu-dev
  # signing the update list (scripts/sign-update-list.sh) and its test
  openssl
  # workbooks: the export writes through libgsf, the import reads with FreeXL
  libgsf-1-dev libfreexl-dev
  # music mode: decoding and resampling (FFmpeg), spectra (FFTW), tags (TagLib)
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libfftw3-dev libtag1-dev
  # mail messages of the Maildir scan mode
  libgmime-3.0-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the tests make small btrfs and XFS images to share data between equal files
  btrfs-progs xfsprogs
  # command line
  libcli11-dev
  # desktop program (Qt 6 Widgets) and what it needs to configure and run offscreen
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libglx-dev libopengl-dev libvulkan-dev
  libxkbcommon-dev qt6-qpa-plugins
  # the file preview: PDF pages, a frame of a video
  libpoppler-qt6-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # the window's desktop services: the file manager over the session bus
  libqt6dbus6
  # the window's fonts
  fonts-dejavu-core
  # the heading face of the guided windows (SIL Open Font License 1.1)
  fonts-bebas-neue
  # a test makes a font of its own that carries a system font's family name;
  # another checks that the German catalogue has every text of the program
  python3 python3-fonttools
  # Qt's own texts (the stock dialogs, the text fields' menus) in the other languages
  qt6-translations-l10n
  # the user guide: its Markdown pages rendered to HTML at build time
  cmark
  # the icons in pixel sizes, made from the logo at build time
  librsvg2-bin
  # the tests of the installation: the desktop entry's and the AppStream data's
  # validators, the manual pages rendered, the installed program's music scan
  # on recordings written by Python
  desktop-file-utils appstream man-db python3
)

for group in "$@"; do
  case "$group" in
    # tree generator and timing: GNU time reports the peak memory of each run
    bench) packages+=(python3 time fdupes jdupes rmlint) ;;
    # libFuzzer and the sanitizers' runtime come with clang's runtime package
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # scripts/screenshots.sh shrinks the user guide's pictures with ImageMagick
    screenshots) packages+=(imagemagick) ;;
    # scripts/package.sh: the library dependencies of the package, its check
    package) packages+=(dpkg-dev lintian) ;;
    *) echo "unknown package group: $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
