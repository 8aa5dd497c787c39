#!/usr/bin/env bash
# Find in files benchmark: kastrell-cli find -s --types '*' against grep -rn
# and rg -j1 -n --no-heading -uuu (one thread, every file) on /usr/include
# (or FOLDER) with a warm cache, for a rare literal, a common one, the rare
# one ignoring case, a line-start regex, a class regex and a word found
# nowhere; then the generated 200 MB source file alone in a folder.
#   bench/find_in_files_bench.sh [build/release] [FOLDER]
# Prints per pattern the best of three wall times, the ratios to each peer
# and each tool's count of matched lines (the editor's result lines; grep
# and rg print one line per matched line too, binary files aside). The goal:
# no slower than grep -rn and within 2x of rg -j1 for every pattern.
set -euo pipefail
build="${1:-build/release}"
folder="${2:-/usr/include}"
cli="$build/bin/kastrell-cli"
export LC_ALL=C.UTF-8 KASTRELL_ACP="${KASTRELL_ACP:-1252}"
. "$(dirname "$0")/timing.sh"
command -v rg > /dev/null || { echo "rg (Debian package ripgrep) is missing" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-fif-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The editor matches case unless told otherwise; the peers the other way round.
# label | kastrell-cli options | pattern | grep options | rg options
cases=(
  "rare literal|-c|__GLIBC_USE_DEPRECATED_SCANF|-F|-F"
  "common literal|-c|define|-F|-F"
  "rare, ignoring case||__glibc_use_deprecated_scanf|-F -i|-F -i"
  "line-start regex|-c -r|^#define|-E|"
  "class regex|-c -r|[A-Z_]+_MAX|-E|"
  "nowhere|-c|zq_found_nowhere_qz|-F|-F"
)

# Every tool writes its lines into a file: grep stops at its first match
# when its output is /dev/null.
to_file="$work/to_file.sh"
printf '#!/bin/sh\nout="$1"; shift; exec "$@" > "$out"\n' > "$to_file"
chmod +x "$to_file"

run_set() {
  local dir="$1"
  echo "folder: $dir, $(du -sh "$dir" | cut -f1), $(find "$dir" -type f | wc -l) files"
  for entry in "${cases[@]}"; do
    IFS='|' read -r label kopts pattern gopts ropts <<<"$entry"
    # Warm the cache and count the matched lines.
    # shellcheck disable=SC2086
    kc=$("$cli" find -s --types '*' $kopts -- "$pattern" "$dir" | grep -c '^"' || true)
    # shellcheck disable=SC2086
    gc=$(grep -rn $gopts -- "$pattern" "$dir" | wc -l || true)
    # shellcheck disable=SC2086
    rc=$(rg -j1 -n --no-heading -uuu $ropts -- "$pattern" "$dir" | wc -l || true)
    # shellcheck disable=SC2086
    read -r kw _ km _ <<<"$(best "$to_file" "$work/out" "$cli" find -s --types '*' $kopts -- "$pattern" "$dir")"
    # shellcheck disable=SC2086
    read -r gw _ _ _ <<<"$(best "$to_file" "$work/out" grep -rn $gopts -- "$pattern" "$dir")"
    # shellcheck disable=SC2086
    read -r rw _ _ _ <<<"$(best "$to_file" "$work/out" rg -j1 -n --no-heading -uuu $ropts -- "$pattern" "$dir")"
    printf '%-22s kastrell %6ss (%s MB)  grep %6ss  rg %6ss  grep/kastrell %sx  kastrell/rg %sx  lines %s / %s / %s\n' \
      "$label" "$kw" "$km" "$gw" "$rw" "$(ratio "$gw" "$kw")" "$(ratio "$kw" "$rw")" "$kc" "$gc" "$rc"
  done
}

run_set "$folder"
# The editor's own time to its end line for "define", as the output window would show it.
start=$(date +%s.%N)
"$cli" find -c -s --types '*' define "$folder" | tail -n 1 > "$work/end"
echo "\"define\" to the end line ($(cat "$work/end")): $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.2f", b - a}') s"

mkdir "$work/big"
"$build/bench/make_source_file" "$work/big/src.txt" 200 > /dev/null
run_set "$work/big"
