#!/usr/bin/env bash
# Spell check benchmark, in one run:
# - a 1 MB English text (the licences of /usr/share/common-licenses, repeated,
#   with misspellings sprinkled in): kastrell-cli spell --lang us against
#   hunspell -l -d en_US on the same file (best of three, wall and CPU); both
#   must report the same words. The goal is at least 3x faster.
# - the generated 200 MB file of the load benchmark: the time from the start
#   of kastrell-cli spell (load, the copy of the text, the walk) to its first
#   reported word, the command-line side of the Document command's first stop.
#   bench/spell_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
cli="$build/bin/kastrell-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-spell-XXXXXX")"
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/timing.sh"
export XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8
unset LC_ALL

text="$work/english.txt"
while [ "$(stat -c %s "$text" 2>/dev/null || echo 0)" -lt 1048576 ]; do
  cat /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/Apache-2.0 \
    /usr/share/common-licenses/MPL-2.0 /usr/share/common-licenses/Artistic >> "$text"
done
# Every line that holds one of these words gets it misspelt, in turn.
sed -i 's/the /teh /; s/program/porgram/; s/license/lisence/; s/receive/recieve/; s/software/sofware/' "$text"
# Words with digits count as hunspell counts them.
mkdir -p "$work/config/kastrell"
printf '\xff\xfe' > "$work/config/kastrell/kastrell_u.ini"
printf '[Spell Checker]\r\nIgnore Number=0\r\n' | iconv -f UTF-8 -t UTF-16LE >> "$work/config/kastrell/kastrell_u.ini"

"$cli" spell --lang us "$text" | cut -d' ' -f2 | sort > "$work/ours.txt" || true
hunspell -l -d en_US "$text" | sort > "$work/peer.txt"
cmp -s "$work/ours.txt" "$work/peer.txt" || { echo "kastrell-cli spell and hunspell -l differ" >&2; exit 1; }
echo "text: $(( $(stat -c %s "$text") / 1024 )) KB, $(wc -w < "$text") words, $(wc -l < "$work/ours.txt") reported by both"
read -r ow oc om _ <<<"$(best "$cli" spell --lang us "$text")"
read -r hw hc hm _ <<<"$(best hunspell -l -d en_US "$text")"
echo "kastrell-cli spell: $ow s (cpu $oc s, $om MB); hunspell -l: $hw s (cpu $hc s, $hm MB); faster by $(ratio "$hw" "$ow")x (wall), $(ratio "$hc" "$oc")x (cpu)"

if [ -x "$build/bench/make_source_file" ]; then
  "$build/bench/make_source_file" "$work/big.txt" "$mb" > /dev/null
  first=999999
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$cli" spell --lang us "$work/big.txt" | head -1 > /dev/null || true
    t=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN{printf "%.2f", b - a}')
    awk -v a="$t" -v b="$first" 'BEGIN{exit !(a < b)}' && first=$t
  done
  echo "$mb MB file: first word reported after $first s (best of three)"
fi
machine
