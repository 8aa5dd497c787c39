#!/usr/bin/env bash
# Printing a generated 10,000-line C file (highlighted, line numbers) into a
# PDF from the command line: kastrell -pt "" "" out.pdf big.c from start to
# exit, against a2ps --pretty-print=c piped to ps2pdf in the same run
# (see bench/timed_runs.py: back to back and after a pause, best and median).
# The job alone (laying out and drawing every page, without start-up and
# loading) is printed by the program itself under KASTRELL_PRINT_TIMES.
# Goal: the whole command at least 2x faster than the peer.
#   bench/print_bench.sh [build/release] [ROUNDS]
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
editor="$(realpath "$build/bin/kastrell")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-print-XXXXXX")"
. "$(dirname "$0")/timing.sh"
trap 'rm -rf "$work"' EXIT
command -v a2ps > /dev/null && command -v ps2pdf > /dev/null || { echo "a2ps and ps2pdf (ghostscript) are needed"; exit 1; }

"$build/bench/make_source_file" "$work/all.c" 2 > /dev/null
head -n 10000 "$work/all.c" > "$work/big.c"
rm "$work/all.c"
mkdir -m 700 "$work/rt" "$work/config"
export XDG_RUNTIME_DIR="$work/rt" KASTRELL_ACP=1252 QT_QPA_PLATFORM=offscreen
echo "== $(wc -l < "$work/big.c") lines, $(stat -c %s "$work/big.c") bytes; goal: at least 2x faster than a2ps | ps2pdf"
timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" --peer a2ps \
  "kastrell=XDG_CONFIG_HOME=$work/config $editor -pt '' '' $work/out.pdf $work/big.c" \
  "a2ps=sh -c 'a2ps -q --pretty-print=c -o - $work/big.c | ps2pdf - $work/peer.pdf'"
echo "pages: kastrell $(pdfinfo "$work/out.pdf" | awk '/^Pages:/ {print $2}'), a2ps $(pdfinfo "$work/peer.pdf" | awk '/^Pages:/ {print $2}')"
echo "== the job alone (KASTRELL_PRINT_TIMES), $rounds runs:"
for _ in $(seq 1 "$rounds"); do
  XDG_CONFIG_HOME="$work/config" KASTRELL_PRINT_TIMES=1 "$editor" -pt '' '' "$work/out.pdf" "$work/big.c" 2>&1 | grep 'print job'
done
echo "== the first preview page (print_preview_bench): the 10,000-line file and a 200 MB file"
"$build/bench/print_preview_bench" "$work/big.c"
"$build/bench/make_source_file" "$work/src200.c" 200 > /dev/null
"$build/bench/print_preview_bench" "$work/src200.c"
uptime
