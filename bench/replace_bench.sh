#!/usr/bin/env bash
# Replace All benchmark: a common word in the generated 200 MB source file
# (UTF-8 with CR LF, as bench/load_bench.sh makes it), as a literal and as a
# regular expression, by kastrell-cli replace (load, Replace All, save) and
# by perl -pi -e 's/.../.../g' on a copy of the same file in the same run.
#   bench/replace_bench.sh [build/release] [MEGABYTES]
# Prints per case: the whole command against perl (best of three, wall and
# CPU, peak memory), and the Replace All and its undo inside the editor as
# kastrell-cli --timing measures them (best of three by wall time). The goal
# is Replace All at least 2x faster than perl, and its undo as fast as the
# replace.
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
cli="$build/bin/kastrell-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-replace-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_source_file" "$work/src.txt" "$mb" --chinese > /dev/null
. "$(dirname "$0")/timing.sh"

# The fastest of three "replace W s (cpu C s), undo W s (cpu C s)" lines.
inner_best() {
  local best="" bw=999999 line w
  for _ in 1 2 3; do
    line="$("$cli" replace --timing --undo --output "$work/undone.txt" "$@" "$work/src.txt" 2>&1 >/dev/null | grep '^replace')"
    w="$(awk '{print $2}' <<<"$line")"
    if awk -v a="$w" -v b="$bw" 'BEGIN{exit !(a < b)}'; then bw="$w"; best="$line"; fi
  done
  cmp -s "$work/undone.txt" "$work/src.txt" || { echo "undo did not restore the file" >&2; exit 1; }
  echo "$best"
}

size=$(( $(stat -c %s "$work/src.txt") / 1048576 ))
echo "file: $size MB, $(wc -l < "$work/src.txt") lines"
for entry in "literal|size|SIZE|s/size/SIZE/g|" "regex|s[a-z]*e|<&>|s/s[a-z]*e/<\$&>/g|-r"; do
  IFS='|' read -r label find replace perlsub flag <<<"$entry"
  "$cli" replace -c $flag --output "$work/ours.txt" "$find" "$replace" "$work/src.txt" > "$work/count"
  cp "$work/src.txt" "$work/perl.txt"
  perl -pi -e "$perlsub" "$work/perl.txt"
  cmp -s "$work/ours.txt" "$work/perl.txt" || { echo "$label: kastrell-cli and perl differ" >&2; exit 1; }
  read -r ow oc om _ <<<"$(best "$cli" replace -c $flag --output "$work/ours.txt" "$find" "$replace" "$work/src.txt")"
  # perl -pi on a fresh copy each time; the copy is not timed.
  read -r pw pc pm _ <<<"$(best_after "cp '$work/src.txt' '$work/perl.txt'" perl -pi -e "$perlsub" "$work/perl.txt")"
  inner="$(inner_best -c $flag "$find" "$replace")"
  rw="$(awk '{print $2}' <<<"$inner")"
  rc="$(awk '{print $5}' <<<"$inner" | tr -d ')')"
  echo "$label '$find' -> '$replace': $(cat "$work/count") replacements"
  echo "  kastrell-cli replace (load, Replace All, save): $ow s (cpu $oc s), peak $om MB"
  echo "  perl -pi: $pw s (cpu $pc s), peak $pm MB"
  echo "  whole command faster by $(ratio "$pw" "$ow")x wall ($(ratio "$pc" "$oc")x cpu)"
  echo "  inside the editor: $inner"
  echo "  Replace All alone faster than perl by $(ratio "$pw" "$rw")x wall ($(ratio "$pc" "$rc")x cpu)"
done
