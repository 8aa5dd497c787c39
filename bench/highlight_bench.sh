#!/usr/bin/env bash
# Highlighting benchmark, in one run:
# - a 50 MB C source (headers of /usr/include concatenated) and a 20 MB HTML
#   page with script and style blocks: full state scan and full run scan
#   (highlight_scan, best of three, in-process after the load), the whole
#   kastrell-cli highlight --format html, and source-highlight producing HTML
#   from the same file (one run: it is the slow side);
# - the 200 MB file of the load benchmark scanned as C/C++ (state scan);
# - typing at the top of a 1,000,000-line C file.
#   bench/highlight_bench.sh [build/release]
set -euo pipefail
build="${1:-build/release}"
src="$(cd "$(dirname "$0")/.." && pwd)"
data="$src/data"
scan="$build/bench/highlight_scan"
cli="$build/bin/kastrell-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-highlight-XXXXXX")"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/timing.sh"

c="$work/headers.h"
while [ "$(stat -c %s "$c" 2>/dev/null || echo 0)" -lt 52428800 ]; do
  cat /usr/include/*.h /usr/include/*/*.h >> "$c"
done
html="$work/page.html"
while [ "$(stat -c %s "$html" 2>/dev/null || echo 0)" -lt 20971520 ]; do
  cat "$src/tests/lang/data/page.html" >> "$html"
done

for entry in "$c:c:c:C/C++" "$html:html:html:HTML"; do
  IFS=: read -r file kind lang type <<<"$entry"
  "$scan" states "$file" "$data" "$kind"
  runs="$("$scan" runs "$file" "$data" "$kind")"
  echo "$runs"
  scan_s="$(awk '{for (i = 1; i <= NF; i++) if ($i == "s,") print $(i - 1)}' <<<"$runs")"
  line=""
  if [ -x "$cli" ]; then
    read -r wall cpu _ <<<"$(best "$cli" highlight --type "$type" --format html "$file")"
    line="kastrell-cli highlight --format html $wall s (cpu $cpu s)"
  fi
  if command -v source-highlight >/dev/null; then
    t="$( { /usr/bin/time -f '%e %U %S' source-highlight -s "$lang" -f html -i "$file" -o "$work/out.html"; } 2>&1 | tail -1)"
    read -r swall su ss <<<"$t"
    scpu="$(awk -v u="$su" -v s="$ss" 'BEGIN{printf "%.2f", u + s}')"
    line="$line; source-highlight $swall s (cpu $scpu s): run scan faster by $(ratio "$scpu" "$scan_s")x (cpu)"
    [ -x "$cli" ] && line="$line, whole command faster by $(ratio "$scpu" "$cpu")x (cpu)"
  fi
  echo "$kind: $line"
done

"$build/bench/make_source_file" "$work/src.txt" 200 --chinese > /dev/null
"$scan" states "$work/src.txt" "$data" c
rm -f "$work/src.txt"
"$scan" typing "$data" 1000000
