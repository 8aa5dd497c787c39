#!/usr/bin/env bash
# kastrell-cli find over a hostile tree: a FIFO (opening it would wait
# forever), a link loop, a dangling link, a file the user may not read, and a
# sparse file of 1 GB with the word at its very end. The search must end,
# report the unreadable file as an error line, find the word in the other
# files, and stay within a bounded peak memory.
#   find_hostile_test.sh KASTRELL-CLI
set -u
cli="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
export KASTRELL_ACP=1252 LC_ALL=C.UTF-8
fail=0

tree="$work/tree"
mkdir -p "$tree/loop"
mkfifo "$tree/fifo.txt"
ln -s .. "$tree/loop/up"
ln -s "$tree/missing.txt" "$tree/dangling.txt"
printf 'a needle\n' > "$tree/plain.txt"
printf 'needle\n' > "$tree/secret.txt"
chmod 000 "$tree/secret.txt"
truncate -s 1G "$tree/sparse.txt"
printf 'needle\n' >> "$tree/sparse.txt"

# An unprivileged user, so that the mode of secret.txt counts.
run=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "SKIP: root without setpriv"; exit 77; }
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

status=0
/usr/bin/time -f '%M' -o "$work/rss" timeout 120 "${run[@]}" "$cli" find -s -c needle "$tree" > "$work/out.txt" \
  2> "$work/err.txt" || status=$?
rss_kb=$(tail -n 1 "$work/rss")
if [ "$status" != 0 ]; then
  echo "FAIL: exit status $status (124: it did not end)"; cat "$work/err.txt"; fail=1
fi
expect() {
  grep -qxF -- "$1" "$work/out.txt" || { echo "FAIL: no line '$1'"; fail=1; }
}
expect "\"$tree/plain.txt\"(1,3):a needle"
expect "Error! - $tree/secret.txt"
expect "\"$tree/sparse.txt\"(1,1073741825):$(printf '%1000s' '')"
expect "共找到 2 处。"
if grep -q 'loop/up' "$work/out.txt"; then echo "FAIL: the link loop was entered"; fail=1; fi
# The 1 GB file is read in pieces: the peak stays far below its size (the
# sanitizers' own memory included).
if [ "${rss_kb:-0}" -gt 400000 ]; then echo "FAIL: peak memory $rss_kb KB"; fail=1; fi
[ "$fail" = 0 ] && echo "PASS: the hostile tree ends, with the error line and both matches (peak $rss_kb KB)"
[ "$fail" = 0 ] || { echo "--- output"; cut -c1-200 "$work/out.txt"; }
exit $fail
