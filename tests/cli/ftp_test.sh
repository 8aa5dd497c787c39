#!/usr/bin/env bash
# kastrell-cli ftp and listing against real servers on loopback: pyftpdlib
# serving a folder (UNIX listings, every byte value both ways, active and
# passive, 4xx and 5xx replies, a PASV naming another host, canned IIS, VMS,
# DOS and LF-only listings, an endless LIST) and a raw scripted server
# (silent, an endless greeting, a stalled download cancelled by SIGINT).
# Skipped (77) without python3-pyftpdlib.
set -u
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
server="$here/../remote/ftp_server.py"
# The Debian package's interpreter first: another python3 on PATH may lack it.
py=python3
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyftpdlib' 2>/dev/null; then py="$candidate"; break; fi
done
"$py" -c 'import pyftpdlib' 2>/dev/null || { echo "skipped: python3-pyftpdlib is not installed"; exit 77; }
dir="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
export KASTRELL_ACP=1252 LANG=C.UTF-8 XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
export KASTRELL_PASSWORD=secret
fail=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
  else
    echo "ok   $1"
  fi
}
# start NAME ARGS...: a server in the background; its port in $port.
start() {
  local name="$1"; shift
  rm -f "$dir/$name.port"
  "$py" "$server" --port-file "$dir/$name.port" "$@" 2>"$dir/$name.log" &
  pids+=($!)
  for _ in $(seq 1 200); do
    [ -s "$dir/$name.port" ] && break
    sleep 0.05
  done
  port="$(cat "$dir/$name.port" 2>/dev/null)"
  [ -n "$port" ] || { echo "FAIL server $name did not start"; cat "$dir/$name.log"; exit 1; }
}
names() { sed -n 's/^{"name":"\([^"]*\)".*/\1/p'; }

mkdir -p "$dir/root/sub" "$dir/root/two words"
"$py" -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 4099)' > "$dir/root/bytes.bin"
printf 'hello\n' > "$dir/root/sub/a.txt"
ln -s sub "$dir/root/link"
start main --root "$dir/root"
url="ftp://joe@127.0.0.1:$port"

out="$("$cli" ftp ls "$url/")"
check "ls exit" 0 "$?"
check "ls names" "bytes.bin link sub two words" "$(printf '%s\n' "$out" | names | sort | tr '\n' ' ' | sed 's/ $//')"
check "ls: a folder" yes "$(printf '%s\n' "$out" | grep -q '"name":"sub","dir":true' && echo yes)"
check "ls: a link to a folder is a folder" yes "$(printf '%s\n' "$out" | grep -q '"name":"link","dir":true,"link":true' && echo yes)"
check "ls: the size" yes "$(printf '%s\n' "$out" | grep -q '"name":"bytes.bin".*"size":1049344' && echo yes)"
check "ls of a percent-escaped folder" "" "$("$cli" ftp ls "$url/two%20words")"
check "ls --file" 1 "$("$cli" ftp ls --file "$url/sub/a.txt" | grep -c '"name":"a.txt","dir":false,"link":false,"size":6')"
check "ls /~/ is relative to the login folder" "a.txt" "$("$cli" ftp ls "$url/~/sub" | names)"

"$cli" ftp get "$url/bytes.bin" "$dir/got.bin"
check "get exit" 0 "$?"
check "get: every byte value" same "$(cmp -s "$dir/root/bytes.bin" "$dir/got.bin" && echo same)"
"$cli" ftp get --active "$url/bytes.bin" "$dir/active.bin"
check "get --active: every byte value" same "$(cmp -s "$dir/root/bytes.bin" "$dir/active.bin" && echo same)"
"$cli" ftp put "$dir/got.bin" "$url/sub/up.bin"
check "put exit" 0 "$?"
check "put: every byte value" same "$(cmp -s "$dir/root/bytes.bin" "$dir/root/sub/up.bin" && echo same)"
"$cli" ftp put --active "$dir/got.bin" "$url/~/up2.bin"
check "put --active to the login folder" same "$(cmp -s "$dir/root/bytes.bin" "$dir/root/up2.bin" && echo same)"
printf 'one\ntwo\n' > "$dir/root/lines.txt"
"$cli" ftp get --ascii "$url/lines.txt" "$dir/lines.txt"
check "get --ascii: the server's line ends" "$(printf 'one\r\ntwo\r\n' | od -c)" "$(od -c < "$dir/lines.txt")"
check "no temporary files left" "" "$(ls "$dir" | grep kastrell-)"

printf 'keep me\n' > "$dir/keep.txt"
"$cli" ftp get "$url/missing.txt" "$dir/keep.txt" 2> "$dir/err.txt"
check "get of a missing file: exit 1" 1 "$?"
check "get of a missing file: LOCAL untouched" "keep me" "$(cat "$dir/keep.txt")"
check "get of a missing file: the server's 550" yes "$(grep -q '^550 ' "$dir/err.txt" && echo yes)"

KASTRELL_PASSWORD=wrongpass "$cli" ftp ls "$url/" > /dev/null 2> "$dir/err.txt"
check "wrong password: exit 1" 1 "$?"
check "wrong password: 530 reported" yes "$(grep -q '530' "$dir/err.txt" && echo yes)"
check "wrong password: never printed" no "$(grep -q wrongpass "$dir/err.txt" && echo yes || echo no)"
printf 'secret\nignored\n' > "$dir/pw.txt"
check "--password-file" 0 "$(env -u KASTRELL_PASSWORD "$cli" ftp ls --password-file "$dir/pw.txt" "$url/" > /dev/null; echo $?)"
check "--password-env" 0 "$(env -u KASTRELL_PASSWORD MY_PW=secret "$cli" ftp ls --password-env MY_PW "$url/" > /dev/null; echo $?)"
check "password in the URL: usage" 2 "$("$cli" ftp ls "ftp://joe:secret@127.0.0.1:$port/" 2>/dev/null; echo $?)"
check "password option: usage" 2 "$("$cli" ftp ls --password secret "$url/" 2>/dev/null; echo $?)"
check "no operation: usage" 2 "$("$cli" ftp 2>/dev/null; echo $?)"
check "get without LOCAL: usage" 2 "$("$cli" ftp get "$url/bytes.bin" 2>/dev/null; echo $?)"
check "refused connection: exit 1" 1 "$("$cli" ftp ls "ftp://joe@127.0.0.1:1/" 2>/dev/null; echo $?)"

# PASV naming another host: the data still goes to the server we talk to.
start masq --root "$dir/root" --masquerade 10.255.255.1
"$cli" ftp get "ftp://joe@127.0.0.1:$port/bytes.bin" "$dir/masq.bin"
check "PASV naming another host goes to the server" same "$(cmp -s "$dir/root/bytes.bin" "$dir/masq.bin" && echo same)"

start fail4 --root "$dir/root" --fail-retr "451 Local error, try again"
"$cli" ftp get "ftp://joe@127.0.0.1:$port/bytes.bin" "$dir/f4.bin" 2> "$dir/err.txt"
check "4xx: exit 1" 1 "$?"
check "4xx: the reply" yes "$(grep -q '451 Local error' "$dir/err.txt" && echo yes)"
check "4xx: no LOCAL" no "$([ -e "$dir/f4.bin" ] && echo yes || echo no)"
start fail5 --root "$dir/root" --fail-list "550 No listing for you"
check "5xx listing: exit 1" 1 "$("$cli" ftp ls "ftp://joe@127.0.0.1:$port/" 2>/dev/null; echo $?)"

# Canned listings of other servers, read in their dialects.
printf '01-15-2008  02:30PM       <DIR>          Folder\r\n01-15-08  12:05AM                1,024 a b.txt\r\n' > "$dir/iis.txt"
start iis --root "$dir/root" --listing "$dir/iis.txt" --syst "Windows_NT"
check "IIS listing" '{"name":"Folder","dir":true,"link":false,"size":0,"date":"2008-01-15 14:30","permissions":""}
{"name":"a b.txt","dir":false,"link":false,"size":1024,"date":"2008-01-15 00:05","permissions":""}' \
  "$("$cli" ftp ls "ftp://joe@127.0.0.1:$port/")"
printf 'Directory DISK$USER:[JOE]\r\n\r\nLONGFILENAME.TXT;1\r\n        12  15-JAN-2008 10:20 [JOE] (RWED,RWED,RE,)\r\nSUB.DIR;1  1  2-FEB-2009 09:05 [JOE] (RWE,RWE,RE,E)\r\n' > "$dir/vms.txt"
start vms --root "$dir/root" --listing "$dir/vms.txt"
check "VMS listing (dialect given)" "LONGFILENAME.TXT:6144 SUB:512" \
  "$("$cli" ftp ls --dialect 3 "ftp://joe@127.0.0.1:$port/" | sed -n 's/^{"name":"\([^"]*\)".*"size":\([0-9]*\).*/\1:\2/p' | tr '\n' ' ' | sed 's/ $//')"
printf 'FILE     TXT     1,234  01-15-08   2:30p\r\nSUBDIR        <DIR>          01-15-08  10:00a\r\n' > "$dir/dos.txt"
start dos --root "$dir/root" --listing "$dir/dos.txt"
check "DOS listing" "FILE.TXT SUBDIR" "$("$cli" ftp ls --dialect 4 "ftp://joe@127.0.0.1:$port/" | names | tr '\n' ' ' | sed 's/ $//')"
printf -- '-rw-r--r-- 1 a b 1 Jan 1 2001 one\n-rw-r--r-- 1 a b 2 Jan 1 2001 two\n' > "$dir/lf.txt"
start lf --root "$dir/root" --listing "$dir/lf.txt"
check "LF-only listing: one entry per line" "one two" "$("$cli" ftp ls "ftp://joe@127.0.0.1:$port/" | names | tr '\n' ' ' | sed 's/ $//')"
check "listing of the saved reply" "one two" "$("$cli" listing --dialect 1 "$dir/lf.txt" | names | tr '\n' ' ' | sed 's/ $//')"
check "listing --now gives the year" '"date":"2025-12-03 14:05"' \
  "$(printf -- '-rw-r--r-- 1 a b 1 Dec  3 14:05 x\r\n' > "$dir/y.txt"; "$cli" listing --dialect 1 --now 2026-02-01T00:00 "$dir/y.txt" | grep -o '"date":"[^"]*"')"
check "listing without --dialect: usage" 2 "$("$cli" listing "$dir/lf.txt" 2>/dev/null; echo $?)"

start endless --root "$dir/root" --endless-list
begin=$(date +%s)
"$cli" ftp ls "ftp://joe@127.0.0.1:$port/" > /dev/null 2> "$dir/err.txt"
check "endless LIST: exit 1" 1 "$?"
check "endless LIST: 21594" yes "$(grep -q '无法接收目录列表' "$dir/err.txt" && echo yes)"
check "endless LIST: stopped within 30 s" yes "$([ $(( $(date +%s) - begin )) -lt 30 ] && echo yes)"

start greeting --raw endless-greeting
check "endless greeting: exit 1" 1 "$(timeout 30 "$cli" ftp ls "ftp://joe@127.0.0.1:$port/" 2>/dev/null; echo $?)"
start silent --raw silent
begin=$(date +%s)
check "silent server: exit 1 after --wait" 1 "$(timeout 30 "$cli" ftp ls --wait 1 "ftp://joe@127.0.0.1:$port/" 2>/dev/null; echo $?)"
check "silent server: given up within 10 s" yes "$([ $(( $(date +%s) - begin )) -lt 10 ] && echo yes)"

# A stalled download cancelled by SIGINT: 20013, no LOCAL, no temporary file.
start stall --raw stall-retr
"$cli" ftp get --wait 60 "ftp://joe@127.0.0.1:$port/big.bin" "$dir/stall.bin" 2> "$dir/err.txt" &
cpid=$!
for _ in $(seq 1 200); do
  [ -n "$(ls "$dir" | grep 'stall.bin.kastrell-')" ] && [ -s "$dir/$(ls "$dir" | grep 'stall.bin.kastrell-' | head -1)" ] && break
  sleep 0.05
done
kill -INT "$cpid"
wait "$cpid"
check "SIGINT: exit 1" 1 "$?"
check "SIGINT: cancelled by the user" yes "$(grep -q '已被用户取消' "$dir/err.txt" && echo yes)"
check "SIGINT: no partial file" "" "$(ls "$dir" | grep stall.bin)"

exit $fail
