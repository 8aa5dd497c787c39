#!/usr/bin/env bash
# kastrell-cli highlight --format html against golden pages: every sample of
# the repository (the syntax samples, the HTML page, the fixtures of
# tests/cli/data) must give the same page byte for byte. A generated text of
# several MiB, whose page crosses the writer's flush size many times, is
# checked against the SHA-256 of its known page.
# After an intended change of the page: KASTRELL_UPDATE_GOLDEN=1, then review
# the difference by eye.
set -u
cli="$(realpath "$1")"
src="$(cd "$(dirname "$0")/.." && pwd)"
golden="$src/cli/golden/highlight"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" KASTRELL_ACP=1252
update="${KASTRELL_UPDATE_GOLDEN:-0}"
fail=0
pass() { echo "ok   $1"; }
flunk() { echo "FAIL $1"; shift; for l in "$@"; do echo "  $l"; done; fail=1; }

# page NAME FILE: compares the page of FILE with golden/NAME.html.
page() {
  local name="$1" file="$2" want="$golden/$1.html"
  "$cli" highlight --format html "$file" > "$dir/page.html" 2> "$dir/err"
  local rc=$?
  if [ "$rc" != 0 ]; then
    flunk "$name" "exit $rc" "$(head -c 300 "$dir/err")"
  elif [ "$update" = 1 ]; then
    cp "$dir/page.html" "$want"
    echo "upd  $name"
  elif ! cmp -s "$want" "$dir/page.html"; then
    flunk "$name" "the page differs from $want:" "$(diff -a "$want" "$dir/page.html" | head -c 600)"
  else
    pass "$name"
  fi
}

for f in "$src"/lang/golden/*; do
  case "$f" in *.styled) continue ;; esac
  page "$(basename "$f")" "$f"
done
page page.html "$src/lang/data/page.html"
for f in "$src"/cli/data/*; do page "$(basename "$f")" "$f"; done
# The title is the file name, escaped.
cp "$src/cli/data/entities.txt" "$dir/say \"a&b\" <x>.txt"
page title-escaped "$dir/say \"a&b\" <x>.txt"

# About 2 MiB of C in 60,000 lines, an 8 MiB page.
for _ in $(seq 1 3000); do cat "$src/lang/golden/cpp.c" "$src/cli/data/entities.txt"; done > "$dir/big.c"
want_sum="$(cat "$golden/big.c.sha256" 2>/dev/null)"
got_sum="$("$cli" highlight --format html "$dir/big.c" | sha256sum | cut -d' ' -f1)"
if [ "$update" = 1 ]; then
  echo "$got_sum" > "$golden/big.c.sha256"
  echo "upd  big.c"
elif [ "$got_sum" = "$want_sum" ]; then
  pass "a page of several MiB"
else
  flunk "a page of several MiB" "sha256 $got_sum, expected $want_sum"
fi
exit $fail
