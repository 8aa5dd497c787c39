#!/bin/bash
# The HTML tools in the real editor under a virtual X server with a window
# manager: a page's text selected and made bold by the menu keys
# (alt+t h s b), an image inserted by alt+t h i through the file dialog (its
# path relative to the page, its size read from the file), saved with
# Ctrl+S; the bytes on disk are compared. A screenshot goes to SHOTS
# (default: the temporary folder).
# usage: html_e2e_test.sh KASTRELL_BINARY [SHOTS]
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop import python3 cmp iconv
shots=${2:-$tmp}
mkdir -p "$shots" "$tmp/img"
private_folders "$tmp"
# The menus' own (Chinese) texts, whose access keys the keys below press.
mkdir -p "$tmp/cfg/kastrell"
printf '\xff\xfe' >"$tmp/cfg/kastrell/registry_u.ini"
printf '[Install]\r\nLanguage=0\r\n' | iconv -f UTF-8 -t UTF-16LE >>"$tmp/cfg/kastrell/registry_u.ini"
printf 'hello' >"$tmp/page.html"
# A PNG header is all the size reader needs: 40 × 30.
python3 -c '
import struct, sys
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I4sII", 13, b"IHDR", 40, 30) + bytes(5))' \
  "$tmp/img/logo one.png"
printf '<B>hello</B><IMG SRC="img/logo%%20one.png" ALT="" WIDTH="40" HEIGHT="30">' >"$tmp/want.html"

xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shots=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  start_editor "$tmp/stderr" "$bin" "$tmp/page.html" || exit 1
  xdotool windowactivate --sync "$win"
  # Bold by the menu keys, over the whole text.
  xdotool key --delay 60 ctrl+a
  xdotool key --delay 150 alt+t h s b
  wait_for_title "page\.html \*" || exit 1
  xdotool key --delay 60 ctrl+End
  # Image by the menu keys: the file dialog takes the path.
  xdotool key --delay 150 alt+t h i
  dialog=$(wait_for_dialog "选择文件") || { echo "no file dialog" >&2; exit 1; }
  sleep 0.5
  xdotool type --delay 20 "$tmp/img/logo one.png"
  xdotool key --delay 60 Return
  for i in $(seq 1 50); do xdotool search --onlyvisible --name "选择文件" >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool key --delay 60 ctrl+s
  wait_for_file "$tmp/page.html" "$tmp/want.html" && echo saved >"$tmp/saved"
  import -window root "$shots/html-e2e.png"
  stop_editor
' _ "$bin" "$tmp" "$shots" "$here" >"$tmp/xvfb.log" 2>&1

check "bold and image by menu keys, saved" test -f "$tmp/saved"
if [ "$failures" -gt 0 ]; then
  echo "  want: $(cat "$tmp/want.html")"
  echo "  got:  $(cat "$tmp/page.html")"
  grep -v XDG_RUNTIME "$tmp/xvfb.log" "$tmp/stderr" 2>/dev/null | head -8
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
