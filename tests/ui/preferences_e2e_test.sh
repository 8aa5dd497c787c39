#!/bin/bash
# The preferences dialog of the real editor under a virtual X server with a
# window manager, driven by keys only: Alt+T P opens it, typing "Fo" picks
# the fonts page, Tab reaches the size, a new size and Enter (OK) change the
# editor's font at once (the document looks different); `Fonts` / `Edit Window`
# is written, and after a restart the document looks as it did after OK.
# Screenshots go to SHOTS (default: the temporary folder) for a look.
# usage: preferences_e2e_test.sh KASTRELL_BINARY [SHOTS]
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool import compare python3 iconv
shots=${2:-$tmp}
mkdir -p "$shots"
private_folders "$tmp"
printf 'int main(void) {\n  return 0;\n}\n' >"$tmp/a.c"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shots=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  editor_font() {
    iconv -f UTF-16LE -t UTF-8 "$tmp/cfg/kastrell/kastrell_u.ini" 2>/dev/null | tr -d "\r" |
      sed -n "/^\[Fonts\]/,/^\[/p" | grep "^Edit Window="
  }
  # The document area only (below the bars, left of the side window edge).
  shoot() { import -window root -crop 800x400+160+110 "$1"; }

  start_editor "$tmp/stderr-1" "$bin" "$tmp/a.c" || exit 1
  xdotool windowactivate --sync "$win"
  shoot "$tmp/before.png"
  xdotool key --delay 150 alt+t p
  dialog=$(wait_for_dialog "Preferences|参数") || { echo "no dialog" >&2; exit 1; }
  import -window root "$shots/preferences-1-opened.png"
  xdotool type --delay 120 "Fo"
  xdotool key --delay 120 Tab Tab Tab ctrl+a
  xdotool type --delay 80 "24"
  import -window root "$shots/preferences-2-fonts.png"
  xdotool key Return
  for i in $(seq 1 50); do [ -n "$(editor_font)" ] && break; sleep 0.1; done
  editor_font >"$tmp/font-1"
  for i in $(seq 1 50); do xdotool search --onlyvisible --name "Preferences|参数" >/dev/null 2>&1 || break; sleep 0.1; done
  sleep 0.5
  shoot "$tmp/after.png"
  import -window root "$shots/preferences-3-after-ok.png"
  xdotool key --delay 60 ctrl+q
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  stop_editor

  start_editor "$tmp/stderr-2" "$bin" "$tmp/a.c" || exit 1
  xdotool windowactivate --sync "$win"
  sleep 0.5
  shoot "$tmp/restarted.png"
  import -window root "$shots/preferences-4-restarted.png"
  editor_font >"$tmp/font-2"
  stop_editor
' _ "$bin" "$tmp" "$shots" "$here"

# Pixels that differ between two shots (a blinking caret is a few dozen).
differ() { compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 | sed 's/ .*//'; }
# The record starts with the height: 24 points are -24 x dpi / 72 pixels.
font_height() {
  python3 -c 'import sys, struct
v = open(sys.argv[1]).read().strip().split("=", 1)[1]
print(-struct.unpack("<i", bytes.fromhex(v[:8]))[0])' "$1" 2>/dev/null
}
height=$(font_height "$tmp/font-1")
check "OK writes the new editor font (height ${height:-none})" test "${height:-0}" -ge 24 -a "${height:-0}" -le 48
changed=$(differ "$tmp/before.png" "$tmp/after.png")
check "the document shows the new font at once ($changed pixels differ)" test "${changed:-0}" -gt 3000
check "the font is kept after a restart" cmp -s "$tmp/font-1" "$tmp/font-2"
kept=$(differ "$tmp/after.png" "$tmp/restarted.png")
check "after a restart the document looks as after OK ($kept pixels differ)" test "${kept:-999999}" -lt 400
for f in "$tmp"/stderr-*; do
  if grep -v "XDG_RUNTIME_DIR" "$f" | grep -q .; then
    echo "--- $f"
    cat "$f"
  fi
done
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
