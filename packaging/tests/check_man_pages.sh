#!/usr/bin/env bash
# Renders both manual pages with man-db as `man` would show them and checks
# that the command line's page names every command and option that
# norvalis-cli's help lists, so the two cannot drift apart.
#   check_man_pages.sh NORVALIS_CLI MAN_FOLDER
set -euo pipefail
cli=$1
dir=$2
command -v man >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# ASCII, so that an option reads "--name" whatever the locale makes of \-.
export LC_ALL=C MANWIDTH=80 MAN_KEEP_FORMATTING=
fail=0
for page in norvalis norvalis-cli; do
  if ! man --warnings -l "$dir/$page.1" >"$work/$page.txt" 2>"$work/$page.err"; then
    echo "$page.1 does not render:" >&2
    fail=1
  fi
  if [ -s "$work/$page.err" ]; then
    echo "$page.1 renders with warnings:" >&2
    cat "$work/$page.err" >&2
    fail=1
  fi
  grep -q "EXIT STATUS" "$work/$page.txt" || { echo "$page.1 has no EXIT STATUS" >&2; fail=1; }
done

# Every option of the program and of each of its commands. CLI11 lists the
# commands under "Subcommands:", one per line, indented.
commands=$("$cli" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}')
[ -n "$commands" ] || { echo "norvalis-cli --help lists no commands" >&2; exit 1; }
options=$( { "$cli" --help; for c in $commands; do "$cli" "$c" --help; done; } |
  grep -o -- '--[a-z0-9][a-z0-9-]*' | sort -u)
for c in $commands; do
  grep -Eq "^ +$c( |$)" "$work/norvalis-cli.txt" || {
    echo "norvalis-cli.1 has no section for the command $c" >&2
    fail=1
  }
done
for o in $options; do
  grep -Eq -- "$o([^a-z0-9-]|$)" "$work/norvalis-cli.txt" || {
    echo "norvalis-cli.1 does not describe $o" >&2
    fail=1
  }
done
exit $fail
