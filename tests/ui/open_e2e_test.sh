#!/bin/bash
# The real editor under a virtual X server with a window manager, started on
# files large enough to be loaded while the window is built: a UTF-8 file
# with CR LF lines and a UTF-16 one. Typing at the start and saving writes
# exactly the file with the typed text in front, so the text the open took
# from the early load is the file's own, with its encoding and line breaks.
# usage: open_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop iconv

for i in $(seq 1 40000); do printf 'line %d caf\xc3\xa9 \xe4\xb8\xad\r\n' "$i"; done >"$tmp/utf8.txt"
printf '\xff\xfe' >"$tmp/utf16.txt"
head -n 30000 "$tmp/utf8.txt" | iconv -f UTF-8 -t UTF-16LE >>"$tmp/utf16.txt"
for f in utf8 utf16; do cp "$tmp/$f.txt" "$tmp/$f.orig"; done
{ printf 'X'; cat "$tmp/utf8.orig"; } >"$tmp/utf8.want"
{ printf '\xff\xfeX\x00'; tail -c +3 "$tmp/utf16.orig"; } >"$tmp/utf16.want"
private_folders "$tmp"

xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2
  . "$3/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  for f in utf8 utf16; do
    start_editor "$tmp/stderr.$f" "$bin" "$tmp/$f.txt" || exit 1
    wait_for_title "^$f\.txt – " 60 || exit 1
    activate "$win"
    xdotool key --delay 80 ctrl+Home X ctrl+s
    wait_for_file "$tmp/$f.txt" "$tmp/$f.want" 30 && echo "$f" >>"$tmp/saved"
    stop_editor
  done
' _ "$bin" "$tmp" "$here" >"$tmp/xvfb" 2>&1

check "the UTF-8 file is saved with the typed text in front" grep -qx utf8 "$tmp/saved"
check "the UTF-16 file is saved with the typed text in front" grep -qx utf16 "$tmp/saved"
if [ "$failures" -ne 0 ]; then
  cat "$tmp/xvfb" "$tmp"/stderr.* 2>/dev/null | grep -v XDG_RUNTIME | head -30
  for f in utf8 utf16; do cmp "$tmp/$f.txt" "$tmp/$f.want" | head -2; done
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
