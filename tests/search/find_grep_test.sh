#!/usr/bin/env bash
# kastrell-cli find against grep on a tree made of files of the repository
# (with CR LF twins and a subfolder): for each pattern the set of matched
# (path, line) pairs must be the one grep -rn gives, and with --duplicates
# the number of result lines must be grep -o's number of matches. Each case
# names the editor's options and pattern and grep's options and pattern that
# mean the same.
#   find_grep_test.sh KASTRELL-CLI
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KASTRELL_ACP=1252 LC_ALL=C.UTF-8
fail=0
passed=0

tree="$work/tree"
mkdir -p "$tree/sub/deeper" "$tree/obj"
cp "$root"/src/search/*.cpp "$root"/src/search/*.h "$tree/"
cp "$root"/src/text/TextBuffer.cpp "$root"/src/text/EditOps.cpp "$tree/sub/"
cp "$root"/docs/search.md "$tree/sub/deeper/"
cp "$root"/src/lang/Scanner.cpp "$tree/obj/"
for f in "$tree"/sub/*.cpp; do sed 's/$/\r/' "$f" > "${f%.cpp}_crlf.cpp"; done

# name ` editor options ` editor pattern ` grep options ` grep pattern
cases=(
  'literal`-c`size`-F`size'
  'literal ignoring case``regex`-F -i`regex'
  'literal with regex characters`-c`(i)`-F`(i)'
  'line start`-c -r`^#include`-E`^#include'
  'class and closure`-c -r`[a-z]+_[a-z]+`-E`[a-z]+_[a-z]+'
  'trailing blanks`-c -r` +$`-E` +\r?$'
  'numbers ignoring case`-r`0x[0-9a-f]+`-E -i`0x[0-9a-f]+'
  'alternatives`-c -r`(if|for|while) \(`-E`(if|for|while) \('
  'word boundaries`-c -r`\bint\b`-E`\bint\b'
  'digits and counts`-c -r`\d{2,3}`-E`[0-9]{2,3}'
  'nowhere`-c`zq_no_such_word_qz`-F`zq_no_such_word_qz'
)

# The (path, line) pairs of the editor's result lines, sorted.
editor_pairs() { sed -n 's/^"\(.*\)"(\([0-9]*\),[0-9]*):.*$/\1:\2/p' | LC_ALL=C sort; }

for entry in "${cases[@]}"; do
  IFS='`' read -r name opts pattern gopts gpattern <<<"$entry"
  # shellcheck disable=SC2086
  "$cli" find -s $opts -- "$pattern" "$tree" > "$work/out.txt"
  status=$?
  editor_pairs < "$work/out.txt" > "$work/editor.txt"
  # shellcheck disable=SC2086
  grep -rn $gopts -- "$gpattern" "$tree" | cut -d: -f1,2 | LC_ALL=C sort > "$work/grep.txt"
  want=0
  [ -s "$work/grep.txt" ] || want=1
  if ! cmp -s "$work/editor.txt" "$work/grep.txt"; then
    echo "FAIL $name: the matched lines differ from grep -rn $gopts '$gpattern'"
    diff "$work/editor.txt" "$work/grep.txt" | head -5
    fail=1
  elif [ "$status" != "$want" ]; then
    echo "FAIL $name: exit status $status, expected $want"
    fail=1
  else
    passed=$((passed + 1))
  fi
  # Every match once with --duplicates (the patterns here never match empty).
  # shellcheck disable=SC2086
  count=$("$cli" find -s --duplicates $opts -- "$pattern" "$tree" | grep -c '^"')
  # shellcheck disable=SC2086
  gcount=$(grep -rno $gopts -- "$gpattern" "$tree" | wc -l)
  if [ "$count" != "$gcount" ]; then
    echo "FAIL $name: $count matches with --duplicates, grep -o finds $gcount"
    fail=1
  else
    passed=$((passed + 1))
  fi
done

# Header and end line; file types, excludes and subfolders.
"$cli" find -c --types '*.md;*.h' --exclude 'obj;*_crlf.cpp' -s -- define "$tree" > "$work/out.txt"
grep -rln --include='*.md' --include='*.h' --exclude='*_crlf.cpp' --exclude-dir=obj define "$tree" | LC_ALL=C sort > "$work/grep.txt"
sed -n 's/^"\(.*\)"(.*$/\1/p' "$work/out.txt" | LC_ALL=C sort -u > "$work/editor.txt"
if ! cmp -s "$work/editor.txt" "$work/grep.txt"; then
  echo "FAIL types and excludes: the files differ"
  diff "$work/editor.txt" "$work/grep.txt" | head -5
  fail=1
elif [ "$(head -n 1 "$work/out.txt")" != "---------- 在文件中查找 ----------" ] ||
     ! tail -n 1 "$work/out.txt" | grep -q "^共找到 $(grep -c '^"' "$work/out.txt") 处。$"; then
  echo "FAIL header or end line:"; head -n 1 "$work/out.txt"; tail -n 1 "$work/out.txt"
  fail=1
else
  passed=$((passed + 1))
fi

# Errors: an invalid pattern and a missing folder exit 2 with the reason.
if "$cli" find -r '(' "$tree" > /dev/null 2> "$work/err.txt" || [ $? != 2 ] || ! [ -s "$work/err.txt" ]; then
  echo "FAIL an invalid pattern does not give exit 2 with a reason"
  fail=1
elif "$cli" find x "$work/missing" > /dev/null 2> "$work/err.txt" || [ $? != 2 ] || ! [ -s "$work/err.txt" ]; then
  echo "FAIL a missing folder does not give exit 2 with a reason"
  fail=1
else
  passed=$((passed + 1))
fi

echo "$passed checks passed"
exit $fail
