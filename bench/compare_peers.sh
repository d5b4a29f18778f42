#!/usr/bin/env bash
# Times norvalis-cli scans of generated trees against other ways of doing the same
# work, checks that every program found the same duplicate groups, and prints a
# table of median wall time, peak memory and the ratio to Norvalis.
#
# Usage: bench/compare_peers.sh [options] [PRESET...]     (default presets: small large)
#   --quick            preset tiny, one run, no million-file tree: a smoke test
#   --runs N           timed runs per program after the warm-up (default 3)
#   --million          also the million-file tree: walk and memory per file
#   --peer LABEL=CMD   another program to time; CMD is run by bash with {tree} replaced
#                      by the folder to scan and {out} by a file it must write the groups
#                      to (one full path per line, a blank line between groups).
#                      Empty files must be left out. May be given more than once.
#   --no-build         use the norvalis-cli found at $NORVALIS_CLI as it is
#   --real             instead of generated trees, this machine's own system folders
#                      (/usr/share, /usr/lib, /usr/include): every program's groups are
#                      compared with jdupes' once hard links are collapsed (groups.py
#                      same-inodes), and the ratios are to jdupes
#   --cold             drop the page cache before every timed run (needs root; the
#                      benchmark's own business, never a test's)
#   --scale            the scale curve instead of the default presets: the trees m1 and
#                      m3 (a million and three million small files, make_tree.py), each
#                      with norvalis-sha256, norvalis-bytes, jdupes, fdupes, rmlint and
#                      walk-only, one timed run after the warm-up unless --runs says
#                      otherwise; then on the largest tree a checksum-cache pair (a scan
#                      filling a fresh --cache database, a second scan reading it: the
#                      ratio, the database's size per entry, the first scan over the
#                      scan without cache and the second over walk-only); then the curve: per
#                      program the time, peak memory and bytes per file at each size,
#                      and the ratio of the per-file costs between the smallest and the
#                      largest tree (1.00 is linear growth). Ratios are to jdupes.
#   --scale-presets L  the scale trees to use, comma-separated (default m1,m3)
#   --scale-files N    build m1 with N files and m3 with 3N instead of their own counts:
#                      a quick trial of the whole path, not a measurement of the presets
#   --timeout S        stop a run after S seconds and record that it did not finish
#                      (default 1800 with --scale, no limit otherwise); a program that
#                      ran out of time is not run again on that tree
#   --remove-after     delete the scale trees once measured (m3 takes 3 M inodes and
#                      about 12 GiB of blocks; the next --scale run builds it again)
#
# Built-in programs, all leaving empty files out (norvalis gets --skip-zero):
#   norvalis-sha256    norvalis-cli scan --mode sha256 --no-cache --quiet --skip-zero
#   norvalis-bytes     norvalis-cli scan --mode bytes  --no-cache --quiet --skip-zero
#   size+sha256sum     find, keep files whose size another file shares, sha256sum them,
#                      group equal digests: the plain shell way, a floor to beat
#   walk-only          find listing size and path of every file: what the walk costs
#   fdupes             fdupes -r -q -n   (-n: empty files left out)
#   jdupes             jdupes -r -q      (leaves empty files out by default)
#   rmlint             rmlint -T df -o fdupes:OUT (duplicates only; its reports go to
#                      the scratch folder, never into the tree)
# (fdupes, jdupes and rmlint are Debian's packages, installed by
# `scripts/install-deps.sh bench`; they serve here as peers to measure against.)
# Then a warm checksum cache: one scan filling a fresh --cache database (timed, the
# first scan), then timed scans reading it.
#
# Environment: NORVALIS_BENCH_DIR (trees, default /var/tmp/norvalis-bench; keep it
# outside the repository), NORVALIS_BUILD_DIR (default build-bench), NORVALIS_CLI.
# The trees are reused when their stamp matches (see make_tree.py).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
bench_dir="${NORVALIS_BENCH_DIR:-/var/tmp/norvalis-bench}"
build_dir="${NORVALIS_BUILD_DIR:-$repo/build-bench}"
cli="${NORVALIS_CLI:-$build_dir/src/cli/norvalis-cli}"

runs=3
presets=()
million=0
build=1
peers=()
real=0
cold=0
scale=0
scale_presets=m1,m3
scale_files=""
timeout_s=""
remove_after=0
runs_given=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) presets=(tiny); runs=1 ;;
    --runs) runs="$2"; runs_given=1; shift ;;
    --million) million=1 ;;
    --peer) peers+=("$2"); shift ;;
    --no-build) build=0 ;;
    --real) real=1 ;;
    --cold) cold=1 ;;
    --scale) scale=1 ;;
    --scale-presets) scale_presets="$2"; shift ;;
    --scale-files) scale_files="$2"; shift ;;
    --timeout) timeout_s="$2"; shift ;;
    --remove-after) remove_after=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) presets+=("$1") ;;
  esac
  shift
done
if [ "$scale" -eq 0 ]; then [ ${#presets[@]} -gt 0 ] || presets=(small large); fi
if [ "$scale" -eq 1 ] && [ "$runs_given" -eq 0 ]; then runs=1; fi
[ -n "$timeout_s" ] || { if [ "$scale" -eq 1 ]; then timeout_s=1800; else timeout_s=0; fi; }
for number in "$runs" "$timeout_s" ${scale_files:+"$scale_files"}; do
  case "$number" in
    ''|*[!0-9]*) echo "not a whole number: '$number' (--runs, --timeout, --scale-files)" >&2; exit 2 ;;
  esac
done
IFS=, read -r -a scale_list <<<"$scale_presets"
for p in "${scale_list[@]}"; do
  case "$p" in
    m1|m3) ;;
    *) echo "unknown scale tree '$p' (--scale-presets takes m1, m3)" >&2; exit 2 ;;
  esac
done
if [ "$cold" -eq 1 ] && ! [ -w /proc/sys/vm/drop_caches ]; then
  echo "--cold needs root (to write /proc/sys/vm/drop_caches)" >&2
  exit 2
fi
# Norvalis leaves system folders alone unless told; the real trees are nothing else.
norvalis_extra=""
if [ "$real" -eq 1 ]; then norvalis_extra="--scan-system --ignore /proc/"; fi

"$repo/scripts/install-deps.sh" bench

if [ "$build" -eq 1 ]; then
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DNORVALIS_BUILD_UI=OFF >/dev/null
  fi
  cmake --build "$build_dir" --target norvalis-cli >/dev/null
fi
[ -x "$cli" ] || { echo "norvalis-cli not found at $cli" >&2; exit 1; }

work="$(mktemp -d /tmp/norvalis-bench-run.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# Logs, settings and the default cache of the scans go to the scratch folder.
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config"
export XDG_STATE_HOME="$work/xdg/state" XDG_CACHE_HOME="$work/xdg/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
results="$work/results.tsv"  # preset program median_s peak_kib groups_ok runs
: >"$results"

# The command line of a program; {tree} and {out} are filled in by run_once.
command_of() {
  case "$1" in
    norvalis-sha256) echo "'$cli' scan --mode sha256 --no-cache --quiet --skip-zero $norvalis_extra --output {out} {tree}" ;;
    norvalis-bytes) echo "'$cli' scan --mode bytes --no-cache --quiet --skip-zero $norvalis_extra --output {out} {tree}" ;;
    norvalis-cache) echo "'$cli' scan --mode sha256 --cache '$work/cache.db' --quiet --skip-zero --output {out} {tree}" ;;
    size+sha256sum)
      # Paths holding a tab or a new line are not expected in generated trees.
      echo "find {tree} -type f -size +0 -printf '%s\t%p\n' \
        | awk -F'\t' '{n[\$1]++; s[NR]=\$1; p[NR]=\$2} END {for (i = 1; i <= NR; i++) if (n[s[i]] > 1) printf \"%s%c\", p[i], 0}' \
        | xargs -0 -r sha256sum | sort \
        | awk '{h = substr(\$0, 1, 64); f = substr(\$0, 67); if (h == last) {if (!open) print first; print f; open = 1} else {if (open) print \"\"; open = 0; first = f} last = h} END {if (open) print \"\"}' >{out}" ;;
    walk-only) echo "find {tree} -type f -printf '%s %p\n' >/dev/null; : >{out}" ;;
    fdupes) echo "fdupes -r -q -n {tree} >{out}" ;;
    jdupes) echo "jdupes -r -q {tree} >{out}" ;;
    rmlint) echo "cd '$work' && rmlint -T df -o fdupes:{out} {tree} >/dev/null" ;;
    *)
      local p
      for p in "${peers[@]}"; do
        if [ "${p%%=*}" = "$1" ]; then echo "${p#*=}"; return; fi
      done
      echo "unknown program $1" >&2; return 1 ;;
  esac
}

# The folders of TREE (one, or several separated by ":") quoted for bash.
quote_folders() {
  local IFS=: f out=""
  for f in $1; do out+="'$f' "; done
  echo "${out% }"
}

# run_once PROGRAM TREE OUT -> writes "seconds peak_kib" to $work/last ("timeout
# timeout" when the run took longer than $timeout_s, "fail fail" when it failed)
run_once() {
  local cmd status=0
  cmd="$(command_of "$1")"
  cmd="${cmd//\{tree\}/$(quote_folders "$2")}"
  cmd="${cmd//\{out\}/\'$3\'}"
  if [ "$cold" -eq 1 ]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi
  local limit=()
  if [ "$timeout_s" -gt 0 ]; then limit=(timeout --kill-after=30 "$timeout_s"); fi
  /usr/bin/time -f '%e %M' -o "$work/last" "${limit[@]}" bash -c "$cmd" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$1 did not finish on $2 within $timeout_s s" >&2
    echo "timeout timeout" >"$work/last"
  elif [ "$status" -ne 0 ]; then
    echo "$1 failed on $2" >&2
    echo "fail fail" >"$work/last"
  fi
}

# make_tree PRESET [OPTION...]: make_tree.py for the preset (building its tree when
# needed, printing its path); the scale trees with --scale-files when it was given.
make_tree() {
  local extra=()
  if [ -n "$scale_files" ]; then
    case "$1" in
      m1) extra=(--files "$scale_files") ;;
      m3) extra=(--files "$((3 * scale_files))") ;;
    esac
  fi
  python3 "$here/make_tree.py" --root "$bench_dir" "$1" "${extra[@]}" "${@:2}"
}

median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# bench_preset PRESET PROGRAM... : warm-up round, then $runs rounds; each round starts
# with the next program so that none always runs first after another's reads.
bench_preset() {
  local preset="$1"; shift
  local programs=("$@")
  local tree expected compare=same
  if [ "$preset" = system ]; then
    # No plan to check against: jdupes' groups are the reference, hard links collapsed.
    tree="$system_tree"
    expected="$work/system.expected"
    run_once jdupes "$tree" "$expected"
    compare=same-inodes
  else
    tree="$(make_tree "$preset")"
    expected="$(dirname "$tree")/expected.txt"
    echo "$(dirname "$tree")/stamp.json" >"$work/$preset.stamp"
    echo "$tree" >"$work/$preset.tree"
  fi
  local n=${#programs[@]} round i prog
  for prog in "${programs[@]}"; do
    : >"$work/$preset.$prog.times"
    echo ok >"$work/$preset.$prog.ok"
    if [ "$prog" = norvalis-cache ]; then rm -f "$work/cache.db"; fi
  done
  for ((round = 0; round <= runs; round++)); do
    for ((i = 0; i < n; i++)); do
      prog="${programs[$(((i + round) % n))]}"
      # Out of time once is out of time: another try would only cost as long again.
      [ -f "$work/$preset.$prog.timeout" ] && continue
      : >"$work/out"
      run_once "$prog" "$tree" "$work/out"
      if [ "$(cat "$work/last")" = "timeout timeout" ]; then
        touch "$work/$preset.$prog.timeout"
        continue
      fi
      if [ "$prog" = norvalis-cache ] && [ "$round" -eq 0 ]; then
        # The warm-up filled the cache: its time is the first scan's.
        cp "$work/last" "$work/$preset.norvalis-cache-first.times"
      fi
      if [ "$round" -gt 0 ]; then cat "$work/last" >>"$work/$preset.$prog.times"; fi
      if [ "$prog" != walk-only ] && ! python3 "$here/groups.py" "$compare" "$expected" "$work/out"; then
        echo "$prog on $preset: groups differ from the expected ones" >&2
        echo DIFFERENT >"$work/$preset.$prog.ok"
      fi
    done
  done
  local file
  for prog in "${programs[@]}" norvalis-cache-first; do
    file="$work/$preset.$prog.times"
    [ -f "$file" ] || continue
    [ -s "$file" ] || [ -f "$work/$preset.$prog.timeout" ] || continue
    local ok=ok
    [ -f "$work/$preset.$prog.ok" ] && ok="$(cat "$work/$preset.$prog.ok")"
    if [ "$prog" = walk-only ]; then ok="-"; fi
    if [ "$prog" = norvalis-cache-first ]; then ok="$(cat "$work/$preset.norvalis-cache.ok")"; fi
    if [ -f "$work/$preset.$prog.timeout" ]; then
      printf '%s\t%s\ttimeout\ttimeout\t-\t0\n' "$preset" "$prog" >>"$results"
      continue
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$preset" "$prog" \
      "$(awk '{print $1}' "$file" | median)" "$(awk '{print $2}' "$file" | median)" \
      "$ok" "$(wc -l <"$file")" >>"$results"
  done
}

system_tree=/usr/share:/usr/lib:/usr/include
base_prog=norvalis-sha256
if [ "$scale" -eq 1 ]; then base_prog=jdupes; fi
if [ "$real" -eq 1 ]; then
  base_prog=jdupes
  presets=()
  programs=(norvalis-sha256 norvalis-bytes jdupes rmlint fdupes walk-only)
  for p in "${peers[@]}"; do programs+=("${p%%=*}"); done
  echo "== system ($system_tree)" >&2
  bench_preset system "${programs[@]}"
fi
programs=(norvalis-sha256 norvalis-bytes fdupes jdupes rmlint size+sha256sum walk-only norvalis-cache)
for p in "${peers[@]}"; do programs+=("${p%%=*}"); done
for preset in "${presets[@]}"; do
  echo "== $preset" >&2
  bench_preset "$preset" "${programs[@]}"
done
if [ "$million" -eq 1 ]; then
  echo "== million" >&2
  runs_saved=$runs; runs=1
  million_programs=(norvalis-sha256 fdupes jdupes rmlint walk-only)
  for p in "${peers[@]}"; do million_programs+=("${p%%=*}"); done
  bench_preset million "${million_programs[@]}"
  runs=$runs_saved
fi

if [ "$scale" -eq 1 ]; then
  scale_programs=(norvalis-sha256 norvalis-bytes jdupes fdupes rmlint walk-only)
  for p in "${peers[@]}"; do scale_programs+=("${p%%=*}"); done
  for preset in "${scale_list[@]}"; do
    echo "== $preset (scale)" >&2
    bench_preset "$preset" "${scale_programs[@]}"
  done
fi

# The table: times and memory against $base_prog of the same preset.
file_count() {
  if [ "$1" = system ]; then
    find ${system_tree//:/ } -type f | wc -l
    return
  fi
  local stamp="$bench_dir/$1-seed1/stamp.json"
  [ -f "$work/$1.stamp" ] && stamp="$(cat "$work/$1.stamp")"
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["files"])' "$stamp"
}
if [ $((timeout_s % 60)) -eq 0 ]; then
  limit_text="did not finish in $((timeout_s / 60)) min"
else
  limit_text="did not finish in $timeout_s s"
fi
echo
echo "| tree | program | runs | median wall s | peak RSS MiB | time / $base_prog | memory / $base_prog | bytes per file | groups |"
echo "|---|---|---|---|---|---|---|---|---|"
while IFS=$'\t' read -r preset prog secs kib ok count; do
  read -r base_s base_kib < <(awk -F'\t' -v p="$preset" -v b="$base_prog" '$1 == p && $2 == b {print $3, $4}' "$results")
  files="$(file_count "$preset")"
  awk -v p="$preset" -v g="$prog" -v s="$secs" -v k="$kib" -v bs="$base_s" -v bk="$base_kib" \
    -v ok="$ok" -v n="$count" -v files="$files" -v limit="$limit_text" 'BEGIN {
      if (s == "timeout") { printf "| %s | %s | - | %s | - | - | - | - | - |\n", p, g, limit; exit }
      tr = (bs + 0 > 0 && s == s + 0) ? sprintf("%.2f", s / bs) : "-";
      mr = (bk + 0 > 0 && k == k + 0) ? sprintf("%.2f", k / bk) : "-";
      printf "| %s | %s | %d | %.2f | %.1f | %s | %s | %.0f | %s |\n", p, g, n, s, k / 1024, tr, mr, k * 1024 / files, ok
    }'
done <"$results"
echo
echo "norvalis-cache-first: the one scan that filled the cache; norvalis-cache: the scans that read it."
echo "Peak RSS of a pipeline is that of its largest single process."

if [ "$scale" -eq 1 ]; then
  # The checksum cache on the largest tree: a scan filling a fresh database, then
  # one reading it. The tree was read by the runs above, so both find it cached.
  largest="${scale_list[$((${#scale_list[@]} - 1))]}"
  tree="$(cat "$work/$largest.tree")"
  expected="$(dirname "$tree")/expected.txt"
  rm -f "$work/cache.db" "$work/cache.db-wal" "$work/cache.db-shm"
  echo "== $largest: checksum cache" >&2
  declare -A cache_s cache_kib cache_ok
  for pass in first second; do
    : >"$work/out"
    run_once norvalis-cache "$tree" "$work/out"
    read -r "cache_s[$pass]" "cache_kib[$pass]" <"$work/last"
    cache_ok[$pass]=ok
    if [ "${cache_s[$pass]}" = timeout ] || [ "${cache_s[$pass]}" = fail ] ||
      ! python3 "$here/groups.py" same "$expected" "$work/out"; then
      cache_ok[$pass]=DIFFERENT
      echo "norvalis-cache ($pass scan) on $largest: no result or groups differ" >&2
      printf '%s\tnorvalis-cache-%s\t-\t-\tDIFFERENT\t1\n' "$largest" "$pass" >>"$results"
    fi
  done
  cache_bytes=0
  for f in "$work/cache.db" "$work/cache.db-wal"; do
    [ -f "$f" ] && cache_bytes=$((cache_bytes + $(stat -c %s "$f")))
  done
  cache_rows="$(python3 -c 'import sqlite3, sys
try:
    print(sqlite3.connect(sys.argv[1]).execute("select count(*) from sha256_digests").fetchone()[0])
except sqlite3.Error:
    print(0)' "$work/cache.db")"
  echo
  echo "Checksum cache on $largest ($(file_count "$largest") files):"
  echo
  echo "| scan | wall s | peak RSS MiB | groups |"
  echo "|---|---|---|---|"
  for pass in first second; do
    awk -v p="$pass" -v s="${cache_s[$pass]}" -v k="${cache_kib[$pass]}" -v ok="${cache_ok[$pass]}" \
      -v limit="$limit_text" 'BEGIN {
        if (s != s + 0) { printf "| %s (%s) | %s | - | %s |\n", p, p == "first" ? "fills a fresh cache" : "reads it", s == "timeout" ? limit : s, ok; exit }
        printf "| %s (%s) | %.2f | %.1f | %s |\n", p, p == "first" ? "fills a fresh cache" : "reads it", s, k / 1024, ok }'
  done
  awk -v a="${cache_s[first]}" -v b="${cache_s[second]}" -v bytes="$cache_bytes" -v rows="$cache_rows" 'BEGIN {
    ratio = (a + 0 > 0 && b == b + 0) ? sprintf("%.2f", b / a) : "-"
    per_entry = (rows + 0 > 0) ? sprintf("%.0f", bytes / rows) : "-"
    printf "\nsecond / first: %s; cache file %.1f MiB for %d entries: %s bytes per entry\n",
      ratio, bytes / 1048576, rows, per_entry }'
  # The pair beside the runs above on the same tree: what filling the cache
  # costs a first scan, and how near the second scan comes to the walk it
  # cannot do without.
  awk -F'\t' -v tree="$largest" -v a="${cache_s[first]}" -v b="${cache_s[second]}" '
    $1 == tree && $2 == "norvalis-sha256" { plain = $3 }
    $1 == tree && $2 == "walk-only" { walk = $3 }
    END {
      fill = (plain + 0 > 0 && a == a + 0) ? sprintf("%.2f", a / plain) : "-"
      near = (walk + 0 > 0 && b == b + 0) ? sprintf("%.2f", b / walk) : "-"
      printf "first / the scan without cache: %s; second / walk-only: %s\n", fill, near }' "$results"

  # The curve: each program's cost at each size, and how the cost per file grows
  # from the smallest tree to the largest (1.00: linear; n log n allows log(n2)/log(n1)).
  echo
  echo "Scale curve (files -> wall s, peak RSS MiB, bytes per file):"
  echo
  header="| program |"
  rule="|---|"
  for preset in "${scale_list[@]}"; do
    header+=" $preset: $(file_count "$preset") files |"
    rule+="---|"
  done
  if [ "${#scale_list[@]}" -gt 1 ]; then
    header+=" time per file, ${scale_list[-1]} / ${scale_list[0]} | memory per file, ${scale_list[-1]} / ${scale_list[0]} |"
    rule+="---|---|"
  fi
  echo "$header"
  echo "$rule"
  first_n="$(file_count "${scale_list[0]}")"
  last_n="$(file_count "${scale_list[-1]}")"
  for prog in "${scale_programs[@]}"; do
    row="| $prog |"
    for preset in "${scale_list[@]}"; do
      row+="$(awk -F'\t' -v p="$preset" -v g="$prog" -v files="$(file_count "$preset")" -v limit="$limit_text" '
        $1 == p && $2 == g { found = 1
          if ($3 == "timeout") printf " %s |", limit
          else if ($3 != $3 + 0) printf " %s |", $3
          else printf " %.2f s, %.1f MiB, %.0f B |", $3, $4 / 1024, $4 * 1024 / files }
        END { if (!found) printf " - |" }' "$results")"
    done
    if [ "${#scale_list[@]}" -gt 1 ]; then
      row+="$(awk -F'\t' -v a="${scale_list[0]}" -v b="${scale_list[-1]}" -v g="$prog" -v na="$first_n" -v nb="$last_n" '
        $2 == g && $1 == a { ta = $3; ka = $4 }
        $2 == g && $1 == b { tb = $3; kb = $4 }
        END {
          t = (ta + 0 > 0 && tb == tb + 0) ? sprintf("%.2f", (tb / nb) / (ta / na)) : "-"
          m = (ka + 0 > 0 && kb == kb + 0) ? sprintf("%.2f", (kb / nb) / (ka / na)) : "-"
          printf " %s | %s |", t, m }' "$results")"
    fi
    echo "$row"
  done
  if [ "${#scale_list[@]}" -gt 1 ]; then
    awk -v a="$first_n" -v b="$last_n" 'BEGIN {
      printf "\nA per-file ratio of 1.00 is linear growth; n log n would give %.2f. Memory per file\n", log(b) / log(a)
      print "includes the fixed part (libraries), which weighs less on the larger tree." }'
  fi
fi

if [ "$scale" -eq 1 ] && [ "$remove_after" -eq 1 ]; then
  for preset in "${scale_list[@]}"; do make_tree "$preset" --remove; done
fi
if grep -q DIFFERENT "$results"; then exit 1; fi
