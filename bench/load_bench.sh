#!/usr/bin/env bash
# Load benchmark: a generated 200 MB source file (CR LF) loaded by
# kastrell-cli info and decode, against vim on the same file in the same run
# (vim -u NONE -N -n -es -c q), then the same text in code page 936 and in
# UTF-16 LE. Every figure is taken back to back and after a pause in which
# another process churns 1 GB (see bench/timed_runs.py), best and median of
# ROUNDS runs (default 5) with the system time of each, and the peak memory;
# one more decode shows the huge pages the kernel granted at its peak.
#   bench/load_bench.sh [build/release] [MEGABYTES] [ROUNDS]
# Goals: info and decode at least 4x faster than vim on UTF-8; decode's peak
# at most 3.5x the file. LARGE_BUFFER_MODES="huge default ..." adds info with
# each of those large-buffer modes (KASTRELL_LARGE_BUFFERS) to the UTF-8
# comparison; SCHEDULES=b2b (or pause) takes only one schedule.
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
rounds="${3:-5}"
cli="$(realpath "$build/bin/kastrell-cli")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-load-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/bench/make_source_file" "$work/src.txt" "$mb" --chinese > /dev/null
iconv -f UTF-8 -t CP936 "$work/src.txt" > "$work/src936.txt"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$work/src.txt"; } > "$work/src16.txt"

. "$(dirname "$0")/timing.sh"

for entry in src.txt:UTF-8:0 src936.txt:cp936:936 src16.txt:UTF-16LE:0; do
  IFS=: read -r name label acp <<<"$entry"
  file="$work/$name"
  opts=""
  [ "$acp" != 0 ] && opts="--acp $acp"
  "$cli" info $opts "$file" > /dev/null  # warm the page cache
  echo "== $label: $(stat -c %s "$file") bytes"
  runs=("info=$cli info $opts $file" "decode=$cli decode $opts $file")
  peer=()
  if [ "$label" = UTF-8 ]; then
    for mode in ${LARGE_BUFFER_MODES:-}; do runs+=("info:$mode=KASTRELL_LARGE_BUFFERS=$mode $cli info $file"); done
    command -v vim > /dev/null && runs+=("vim=vim -u NONE -N -n -es -c q $file") && peer=(--peer vim)
  fi
  timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" "${peer[@]}" \
    --size-mb "$(awk -v b="$(stat -c %s "$file")" 'BEGIN{print b / 1048576}')" "${runs[@]}"
  read -r huge rss <<<"$(hugepages "$cli" decode $opts "$file")"
  echo "  huge pages at decode's peak: $huge MB of $rss MB resident"
done
