#!/usr/bin/env bash
# Installs what is missing, builds Norvalis (Release) and starts it.
#   ./run.sh [FOLDER...]        the desktop program (folders become include folders)
#   ./run.sh --cli [ARGS...]    the command-line program
# Without a display the command-line program runs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
dir=$(scripts/build.sh --quiet)
if [ "${1:-}" = "--cli" ]; then
  shift
  exec "$dir/src/cli/norvalis-cli" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Folders meant for the window's first scan are no command of the command line.
  if [ $# -gt 0 ] && [ -d "$1" ]; then
    echo "run.sh: no display, so the window cannot open; to scan here: ./run.sh --cli scan $*" >&2
    exit 2
  fi
  exec "$dir/src/cli/norvalis-cli" "$@"
fi
exec "$dir/src/ui/norvalis" "$@"
