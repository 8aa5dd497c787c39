#!/usr/bin/env bash
# Sort and function list benchmarks against their peers in the same run.
#   bench/transform_bench.sh [build/release] [LINES] [HEADER_MEGABYTES]
# Sort: a generated file of LINES lines (1,000,000 by default: fixed seed,
# ASCII, mixed case, many duplicates, about 32 MB) by kastrell-cli transform
# sort (load, sort, save) against LC_ALL=C sort -s, and with --ignore-case
# against sort -f -s; the outputs must be equal. Function list: the system's
# C headers repeated to HEADER_MEGABYTES (100 by default) by kastrell-cli
# functions (load and list) against LC_ALL=C grep -inE with the C/C++
# pattern; the lines must be the same. Each figure is the best of three
# (wall and CPU seconds, peak memory) with the first run's wall time; the
# sort and its undo, and the list alone, as kastrell-cli --timing measures
# them. The goal: ahead of the peer, load and save included.
set -euo pipefail
build="${1:-build/release}"
lines="${2:-1000000}"
header_mb="${3:-100}"
cli="$build/bin/kastrell-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-transform-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C KASTRELL_ACP=1252 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
. "$(dirname "$0")/timing.sh"
machine

awk -v n="$lines" 'BEGIN {
  srand(20261214);
  split("alpha Beta gamma DELTA epsilon zeta Eta theta iota Kappa lambda mu nu Xi omicron Pi", w, " ");
  for (i = 0; i < n; i++) {
    line = "";
    k = 3 + int(rand() * 5);
    for (j = 0; j < k; j++) line = line (j ? " " : "") w[1 + int(rand() * 16)] (rand() < 0.5 ? int(rand() * 1000) : "");
    if (i > 0 && rand() < 0.2) line = seen[int(rand() * (i < 4096 ? i : 4096))];
    seen[i % 4096] = line;
    print line;
  }
}' > "$work/lines.txt"
echo "sort: $(( $(stat -c %s "$work/lines.txt") / 1048576 )) MB, $(wc -l < "$work/lines.txt") lines"

inner_best() {  # the fastest "sort W s (cpu C s), undo W s (cpu C s)" of three
  local best="" bw=999999 line w
  for _ in 1 2 3; do
    line="$("$cli" transform sort --timing --undo "$@" --output "$work/undone.txt" "$work/lines.txt" 2>&1 >/dev/null)"
    w="$(awk '{print $2}' <<<"$line")"
    if awk -v a="$w" -v b="$bw" 'BEGIN{exit !(a < b)}'; then bw="$w"; best="$line"; fi
  done
  cmp -s "$work/undone.txt" "$work/lines.txt" || { echo "the undo did not restore the file" >&2; exit 1; }
  echo "$best"
}

for entry in "ordinal||-s" "ignoring case|--ignore-case|-f -s"; do
  IFS='|' read -r label ours peer <<<"$entry"
  "$cli" transform sort $ours --output "$work/ours.txt" "$work/lines.txt" || true
  sort $peer "$work/lines.txt" > "$work/peer.txt"
  cmp -s "$work/ours.txt" "$work/peer.txt" || { echo "sort $label: kastrell-cli and sort differ" >&2; exit 1; }
  read -r ow oc om of <<<"$(best "$cli" transform sort $ours --output "$work/ours.txt" "$work/lines.txt")"
  read -r pw pc pm pf <<<"$(best sh -c "sort $peer '$work/lines.txt' > '$work/peer.txt'")"
  echo "sort, $label:"
  echo "  kastrell-cli transform sort $ours (load, sort, save): $ow s (cpu $oc s), peak $om MB, first run $of s"
  echo "  sort $peer: $pw s (cpu $pc s), peak $pm MB, first run $pf s"
  echo "  kastrell-cli faster by $(ratio "$pw" "$ow")x wall ($(ratio "$pc" "$oc")x cpu)"
  echo "  inside the editor: $(inner_best $ours)"
done

# The function list over C headers.
: > "$work/headers.h"
mapfile -t headers < <(find /usr/include -name '*.h' -size +2k 2>/dev/null | sort | head -400)
while [ "$(stat -c %s "$work/headers.h")" -lt $((header_mb * 1048576)) ]; do
  for h in "${headers[@]}"; do
    iconv -f UTF-8 -t UTF-8 "$h" > /dev/null 2>&1 && tr -d '\r' < "$h" >> "$work/headers.h"
  done
done
pattern='^[a-z_].*\([^;]*$'
echo "functions: $(( $(stat -c %s "$work/headers.h") / 1048576 )) MB of C headers, $(wc -l < "$work/headers.h") lines"
"$cli" functions --type C/C++ "$work/headers.h" > "$work/ours.txt"
grep -inE "$pattern" "$work/headers.h" | sed 's/:/\t/' > "$work/peer.txt"
cmp -s "$work/ours.txt" "$work/peer.txt" || { echo "functions: kastrell-cli and grep differ" >&2; exit 1; }
echo "  $(wc -l < "$work/ours.txt") entries, the same as grep's"
# Into files: GNU grep stops at the first match when its output is /dev/null.
read -r ow oc om of <<<"$(best sh -c "'$cli' functions --type C/C++ '$work/headers.h' > '$work/ours.txt'")"
read -r pw pc pm pf <<<"$(best sh -c "grep -inE '$pattern' '$work/headers.h' > '$work/peer.txt'")"
echo "  kastrell-cli functions (load, list): $ow s (cpu $oc s), peak $om MB, first run $of s"
echo "  grep -inE: $pw s (cpu $pc s), peak $pm MB, first run $pf s"
echo "  kastrell-cli faster by $(ratio "$pw" "$ow")x wall ($(ratio "$pc" "$oc")x cpu)"
best_list=999999
for _ in 1 2 3; do
  t="$("$cli" functions --timing --type C/C++ "$work/headers.h" 2>&1 >/dev/null | awk '{print $2}')"
  if awk -v a="$t" -v b="$best_list" 'BEGIN{exit !(a < b)}'; then best_list="$t"; fi
done
echo "  the list alone: $best_list s"
machine
