#!/usr/bin/env bash
# Every kastrell-cli subcommand whose output cannot be written: standard
# output on /dev/full or closed, an output file past a file-size limit or on a
# full file system. Each must fail with its exit status and a message that
# names the system's reason, never by a signal, and leave the files it was to
# replace as they were. Also what replace, which streams its result, writes
# when it can.
set -u
cli="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" KASTRELL_ACP=1252
fail=0
pass() { echo "ok   $1"; }
flunk() { echo "FAIL $1"; shift; for l in "$@"; do echo "  $l"; done; fail=1; }

printf 'int x = 1;\r\n/* note */ char* s = "a";\r\n' > small.c
printf '#KEYWORD=Tags\r\nfoo\r\nbar\r\n' > small.stx
# About 3 MB: pieces written past stdio's buffer, several of the writers' own.
python3 -c "
import sys
with open('big.c', 'w', newline='') as f:
    for i in range(60000): f.write('int value_%d = compute(\"text\", %d); /* note */\r\n' % (i, i))
"
printf 'precious\n' > keep.txt
full='cannot write the output: No space left on device'
closed='cannot write the output: Bad file descriptor'
big='cannot write the output: File too large'

# name | expected exit | text stderr must hold | command (eval'ed; $cli is the tool)
cases="
--version to a full disk                  |1| $full | \"\$cli\" --version >/dev/full
--help to a full disk                     |1| $full | \"\$cli\" --help >/dev/full
decode --help to a full disk              |1| $full | \"\$cli\" decode --help >/dev/full
match --help to a full disk               |2| $full | \"\$cli\" match --help >/dev/full
replace --help to a full disk             |2| $full | \"\$cli\" replace --help >/dev/full
decode to a full disk                     |1| $full | \"\$cli\" decode small.c >/dev/full
decode of 3 MB to a full disk             |1| $full | \"\$cli\" decode big.c >/dev/full
info to a full disk                       |1| $full | \"\$cli\" info small.c >/dev/full
match to a full disk                      |2| $full | \"\$cli\" match 'x' small.c >/dev/full
match of 60000 matches to a full disk     |2| $full | \"\$cli\" match 'value_[0-9]+' big.c >/dev/full
match of standard input to a full disk    |2| $full | \"\$cli\" match 'value' <big.c >/dev/full
type to a full disk                       |1| $full | \"\$cli\" type small.c big.c >/dev/full
syntax to a full disk                     |1| $full | \"\$cli\" syntax small.stx >/dev/full
highlight to a full disk                  |1| $full | \"\$cli\" highlight small.c >/dev/full
highlight of 3 MB to a full disk          |1| $full | \"\$cli\" highlight big.c >/dev/full
highlight html to a full disk             |1| $full | \"\$cli\" highlight --format html small.c >/dev/full
highlight html of 3 MB to a full disk     |1| $full | \"\$cli\" highlight --format html big.c >/dev/full
replace to a full disk                    |2| $full | \"\$cli\" replace x y small.c >/dev/full
replace of 3 MB to a full disk            |2| $full | \"\$cli\" replace value v big.c >/dev/full
replace in UTF-16 to a full disk          |2| $full | \"\$cli\" replace value v big16.c >/dev/full
replace --output, its count to a full disk |2| $full | \"\$cli\" replace --output out.c x y small.c >/dev/full
decode to a closed output                 |1| $closed | \"\$cli\" decode big.c >&-
highlight html to a closed output         |1| $closed | \"\$cli\" highlight --format html small.c >&-
match to a closed output                  |2| $closed | \"\$cli\" match x small.c >&-
decode to a file past the size limit      |1| $big | ulimit -f 1000; \"\$cli\" decode big.c >out-decode.txt
highlight html past the size limit        |1| $big | ulimit -f 1000; \"\$cli\" highlight --format html big.c >out-html.txt
convert past the size limit               |1| File too large | ulimit -f 1000; \"\$cli\" convert --encoding 1200 --line-style 1 big.c keep.txt
replace --output past the size limit      |2| File too large | ulimit -f 1000; \"\$cli\" replace --output keep.txt value v big.c
"
iconv -f UTF-8 -t UTF-16 big.c > big16.c
while IFS='|' read -r name want text command; do
  name="$(echo "$name" | sed 's/ *$//')"
  [ -n "$name" ] || continue
  text="$(echo "$text" | sed 's/^ *//; s/ *$//')"
  # In a subshell, so that ulimit stays with its case; stderr goes to a file
  # (a closed standard output must not take its place).
  (eval "$command") 2>"$dir/err" </dev/null
  rc=$?
  if [ "$rc" -ge 128 ]; then
    flunk "$name" "ended by signal $((rc - 128))" "stderr: $(head -c 400 "$dir/err")"
  elif [ "$rc" != "$want" ]; then
    flunk "$name" "exit $rc, expected $want" "stderr: $(head -c 400 "$dir/err")"
  elif ! grep -qF -- "$text" "$dir/err"; then
    flunk "$name" "stderr lacks: $text" "stderr: $(head -c 400 "$dir/err")"
  elif grep -q 'out of memory\|内存不足' "$dir/err"; then
    flunk "$name" "an output error reported as a shortage of memory" "stderr: $(head -c 400 "$dir/err")"
  else
    pass "$name"
  fi
done <<<"$cases"
[ "$(cat keep.txt)" = precious ] && pass "the files to replace past the size limit are as they were" ||
  flunk "the files to replace past the size limit are as they were" "$(head -c 100 keep.txt)"
left="$(find . -name '.*.tmp-*' | tr '\n' ' ')"
[ -z "$left" ] && pass "no temporary files left" || flunk "no temporary files left" "$left"

# What replace writes to standard output when it can: the file's encoding
# and signature, the text a piece at a time.
printf 'abc\r\nx\xe4\xb8\xadabc\r\n\xf0\x9f\x98\x80 abc' > u8.txt
printf 'Z\r\nx\xe4\xb8\xadZ\r\n\xf0\x9f\x98\x80 Z' > u8-want.txt
for form in 'UTF-16LE:\377\376' 'UTF-16BE:\376\377' 'UTF-8:\357\273\277'; do
  { printf "${form#*:}"; iconv -f UTF-8 -t "${form%%:*}" u8.txt; } > in.txt
  { printf "${form#*:}"; iconv -f UTF-8 -t "${form%%:*}" u8-want.txt; } > want.txt
  if "$cli" replace abc Z in.txt 2>/dev/null | cmp -s - want.txt; then
    pass "replace to standard output in ${form%%:*} with its signature"
  else
    flunk "replace to standard output in ${form%%:*} with its signature" \
      "$("$cli" replace abc Z in.txt 2>&1 | od -An -tx1 | head -3)"
  fi
done

# A real full file system (a 64 KiB tmpfs in a mount namespace of its own):
# the output files of convert and replace --output.
full_fs_run() {  # mountpoint
  local m="$1" rc
  mount -t tmpfs -o size=64k tmpfs "$m" || return 77
  printf 'old\n' > "$m/target.txt"
  "$cli" convert --encoding 65001 --line-style 0 big.c "$m/target.txt" 2>err-convert
  echo "convert $? $(cat "$m/target.txt") $(grep -c 'No space left on device' err-convert)"
  "$cli" replace --output "$m/target.txt" value v big.c >/dev/null 2>err-replace
  echo "replace $? $(cat "$m/target.txt") $(grep -c 'No space left on device' err-replace)"
  echo "left $(find "$m" -name '.*.tmp-*' | wc -l)"
  umount "$m"
}
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  mkdir mnt
  export -f full_fs_run
  export cli
  out="$(unshare -m bash -c 'full_fs_run "$0"; echo "rc=$?"' "$dir/mnt" 2>&1)"
  case "$out" in
    *rc=77*) echo "SKIP full file system: cannot mount a tmpfs here" ;;
    *)
      want="convert 1 old 1
replace 2 old 1
left 0
rc=0"
      [ "$out" = "$want" ] && pass "a full file system: the reason named, the old file kept, nothing left" ||
        flunk "a full file system: the reason named, the old file kept, nothing left" "expected: $want" "actual:   $out"
      ;;
  esac
else
  echo "SKIP full file system: not root or no unshare, so no tmpfs can be mounted"
fi
exit $fail
