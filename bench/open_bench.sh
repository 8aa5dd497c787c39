#!/usr/bin/env bash
# Opening large files in the editor until the display server holds the first
# frame of the document (KASTRELL_EXIT_AFTER_FIRST_PAINT ends the program
# after a round trip that follows the frame), against vim loading the same
# file (vim -u NONE -N -n -es -c q) in the same run: the generated 200 MB and
# 20 MB C files and a 10 MB file of one line. Every figure is taken back to
# back and after a pause in which another process churns 1 GB (see
# bench/timed_runs.py), best and median of ROUNDS runs (default 5) with the
# system time of each; every start of the editor gets a fresh copy of its
# settings. Under Xvfb when it is installed, else Qt's offscreen platform.
# Goals, under both schedules: the 200 MB file at least 2x faster than vim,
# the 20 MB file no slower than vim, the 10 MB line at least 1.5x faster;
# the 200 MB open's peak memory at most 3.3x the file.
#   bench/open_bench.sh [build/release] [ROUNDS]
# LARGE_BUFFER_MODES="huge default+prefault ..." adds the editor with each of
# those large-buffer modes (KASTRELL_LARGE_BUFFERS) to the comparison;
# SCHEDULES=b2b (or pause) takes only one schedule. EARLY_LOAD_OFF=1 adds
# the editor without the early load (KASTRELL_NO_EARLY_LOAD), which reads the
# file only once the window is built.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
editor="$(realpath "$build/bin/kastrell")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-open-XXXXXX")"
. "$(dirname "$0")/timing.sh"
trap 'stop_display; rm -rf "$work"' EXIT

"$build/bench/make_source_file" "$work/src200.c" 200 > /dev/null
"$build/bench/make_source_file" "$work/src20.c" 20 > /dev/null
"$build/bench/make_source_file" "$work/lines.c" 11 > /dev/null
head -c 10485760 < <(tr -d '\r\n' < "$work/lines.c") > "$work/line10.c"
rm "$work/lines.c"
cat "$work"/*.c > /dev/null  # in the page cache, as a file just saved or opened before

start_display
mkdir -m 700 "$work/rt" "$work/pristine"
export XDG_RUNTIME_DIR="$work/rt" KASTRELL_ACP=1252
echo "platform: $platform"

for entry in "src200.c:200 MB C file:at least 2x faster than vim" \
             "src20.c:20 MB C file:no slower than vim" \
             "line10.c:10 MB single line:at least 1.5x faster than vim"; do
  IFS=: read -r name label goal <<<"$entry"
  file="$work/$name"
  echo "== $label ($(stat -c %s "$file") bytes); goal: open to the first frame $goal"
  runs=("kastrell=XDG_CONFIG_HOME=$work/config KASTRELL_EXIT_AFTER_FIRST_PAINT=1 $editor $file")
  setups=(--setup "kastrell=rm -rf $work/config && cp -a $work/pristine $work/config")
  for mode in ${LARGE_BUFFER_MODES:-}; do
    runs+=("kastrell:$mode=XDG_CONFIG_HOME=$work/config KASTRELL_LARGE_BUFFERS=$mode KASTRELL_EXIT_AFTER_FIRST_PAINT=1 $editor $file")
    setups+=(--setup "kastrell:$mode=rm -rf $work/config && cp -a $work/pristine $work/config")
  done
  if [ -n "${EARLY_LOAD_OFF:-}" ]; then
    runs+=("kastrell:no-early=XDG_CONFIG_HOME=$work/config KASTRELL_NO_EARLY_LOAD=1 KASTRELL_EXIT_AFTER_FIRST_PAINT=1 $editor $file")
    setups+=(--setup "kastrell:no-early=rm -rf $work/config && cp -a $work/pristine $work/config")
  fi
  timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" --peer vim --size-mb "$(awk -v b="$(stat -c %s "$file")" 'BEGIN{print b / 1048576}')" \
    "${setups[@]}" "${runs[@]}" "vim=vim -u NONE -N -n -es -c q $file"
done
