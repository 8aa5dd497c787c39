#!/bin/bash
# Toolbars and screen fonts in the real editor under a virtual X server with
# a window manager: a stored standard-bar layout (Screen Font, Save) is what
# the bar shows; its Save button saves the typed text, its Screen Font button
# opens the font menu, where Custom 3 switches the editor to a serif face and
# `Fonts` / `Screen` is written at once. After a restart the same buttons are
# there and the font holds. Screenshots go to SHOTS (default: the temporary
# folder) for a look.
# usage: toolbar_e2e_test.sh KASTRELL_BINARY [SHOTS]
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop import python3 iconv cmp
shots=${2:-$tmp}
mkdir -p "$shots"
private_folders "$tmp"
mkdir -p "$tmp/cfg/kastrell"
# The standard bar: Screen Font (button 90) and Save (button 2), no separator.
python3 -c '
import sys
t = "\ufeff[Buttons\\0]\r\nCount=2\r\nButton=5A00000002000000FF\r\n"
open(sys.argv[1], "wb").write(t.encode("utf-16-le"))' "$tmp/cfg/kastrell/kastrell_u.ini"
printf 'hello\n' >"$tmp/a.txt"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shots=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  # Where the two buttons are: the window is maximized, the bar under the menu bar.
  click_button() {  # N: the N-th button of the bar (0-based)
    local bar_y
    bar_y=$(( $(xdotool getwindowgeometry --shell "$win" | sed -n "s/^Y=//p") + 14 ))
    xdotool mousemove --sync $(( 25 + 25 * $1 )) "$bar_y" click 1
  }
  screen_setting() { iconv -f UTF-16LE -t UTF-8 "$tmp/cfg/kastrell/kastrell_u.ini" | tr -d "\r" | grep "^Screen="; }
  wait_for_screen() {
    local i
    for i in $(seq 1 50); do
      [ "$(screen_setting)" = "Screen=$1" ] && return 0
      sleep 0.1
    done
    return 1
  }

  # ---- 1. The stored layout: Save, then the font menu.
  start_editor "$tmp/stderr-1" "$bin" "$tmp/a.txt" || exit 1
  xdotool windowactivate --sync "$win"
  xdotool type --delay 40 "typed "
  wait_for_title "a\.txt \*"
  click_button 1
  printf "typed hello\n" >"$tmp/want-1"
  wait_for_file "$tmp/a.txt" "$tmp/want-1" && echo saved >"$tmp/saved-1"
  import -window root "$shots/toolbar-1-saved.png"
  click_button 0
  sleep 1
  import -window root "$shots/toolbar-2-font-menu.png"
  xdotool key --delay 100 Down Down Down Down Return   # Custom 3
  wait_for_screen 20136 && echo written >"$tmp/screen-written"
  sleep 0.5
  import -window root "$shots/toolbar-3-serif.png"
  xdotool key --delay 60 ctrl+q
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  stop_editor

  # ---- 2. After a restart: the same buttons and the same font.
  start_editor "$tmp/stderr-2" "$bin" "$tmp/a.txt" || exit 1
  xdotool windowactivate --sync "$win"
  xdotool type --delay 40 "again "
  wait_for_title "a\.txt \*"
  click_button 1
  printf "again typed hello\n" >"$tmp/want-2"
  wait_for_file "$tmp/a.txt" "$tmp/want-2" && echo saved >"$tmp/saved-2"
  import -window root "$shots/toolbar-4-restarted.png"
  [ "$(screen_setting)" = "Screen=20136" ] && echo kept >"$tmp/screen-kept"
  stop_editor
' _ "$bin" "$tmp" "$shots" "$here"

check "the Save button of the stored layout saves the typed text" test -e "$tmp/saved-1"
check "Custom 3 from the Screen Font button writes Screen at once" test -e "$tmp/screen-written"
check "after a restart the Save button is where it was" test -e "$tmp/saved-2"
check "after a restart Screen still names Custom 3" test -e "$tmp/screen-kept"
bar_state() { iconv -f UTF-16LE -t UTF-8 "$tmp/cfg/kastrell/registry_u.ini" | tr -d "\r" | grep -A1 -F "[ToolBars\ToolBar State]" | grep -q "^State="; }
check "the bar state is kept in the per-user values" bar_state
for f in "$tmp"/stderr-*; do
  if grep -v "XDG_RUNTIME_DIR" "$f" | grep -q .; then
    echo "--- $f"
    cat "$f"
  fi
done
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
