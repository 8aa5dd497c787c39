#!/usr/bin/env bash
# Select all and copy of a generated 200 MB file, and pasting it into an empty
# document, through the Qt clipboard: times and peak memory of each phase,
# best of three runs (the first run is printed too).
#   bench/clipboard_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-clip-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_source_file" "$work/src.txt" "$mb"
for run in 1 2 3; do
  echo "-- run $run"
  KASTRELL_ACP=1252 "$build/bench/clipboard_bench" "$work/src.txt"
done
