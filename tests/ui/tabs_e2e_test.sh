#!/bin/bash
# The document selector and the window commands in the real editor under a
# virtual X server with a window manager (openbox):
# - three files; clicks on their tabs activate them, and typed text lands in
#   the file of the clicked tab;
# - Ctrl+Tab goes to the next tab, and the text typed then lands there;
# - the window menu lists the windows: Alt+W, 1 activates the first;
# - F11 covers the screen (xwininfo) and F11 again gives the same geometry;
# - Always on Top and Translucent from the menu are seen in the window's
#   properties (xprop).
# Each step waits for what the program did (a title, a file, a geometry).
# usage: tabs_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop xwininfo cmp

for f in a b c; do printf '%s\n' "$f" >"$tmp/$f.txt"; done
private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shot=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  start_editor "$tmp/stderr" "$bin" "$tmp/a.txt" "$tmp/b.txt" "$tmp/c.txt" || exit 1
  xdotool windowactivate --sync "$win"
  wait_for_title "^c\.txt"
  [ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot"
  eval "$(xdotool getwindowgeometry --shell "$win")"   # X Y WIDTH HEIGHT of the window
  # title_soon PATTERN: whether the title matches within half a second.
  title_soon() {
    local i
    for i in 1 2 3 4 5; do
      xdotool getwindowname "$win" 2>/dev/null | grep -Eq -- "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  # The strip lies just above the status bar: the first tab starts 25
  # pixels from the left. Its row is found by clicking upwards from the
  # bottom until the first document is active.
  row=""
  for dy in $(seq 8 3 80); do
    xdotool mousemove --window "$win" 45 $((HEIGHT - dy)) click 1
    if title_soon "^a\.txt"; then row=$((HEIGHT - dy)); break; fi
  done
  echo "${row:-none}" >"$tmp/row"
  [ -n "$row" ] || exit 1
  xdotool type --delay 40 "1"
  wait_for_title "^a\.txt \*"
  xdotool key ctrl+s
  # The second tab: further right on the same row.
  for x in $(seq 100 10 300); do
    xdotool mousemove --window "$win" "$x" "$row" click 1
    title_soon "^b\.txt" && break
  done
  xdotool type --delay 40 "2"
  wait_for_title "^b\.txt \*"
  xdotool key ctrl+s
  # Ctrl+Tab from b goes to c, the next tab.
  xdotool key ctrl+Tab
  wait_for_title "^c\.txt"
  xdotool type --delay 40 "3"
  wait_for_title "^c\.txt \*"
  xdotool key ctrl+s
  wait_for_title "^c\.txt –"
  # The window menu: its first window.
  xdotool key --delay 150 alt+w 1
  wait_for_title "^a\.txt" && echo a >"$tmp/menu-activated"

  # Full screen with F11 and back.
  xwininfo -id "$win" | grep -E "Absolute|Width|Height" >"$tmp/geometry-before"
  xdotool key F11
  for i in $(seq 1 50); do
    xwininfo -id "$win" | grep -E "Absolute|Width|Height" >"$tmp/geometry-full"
    grep -q "Width: 1024" "$tmp/geometry-full" && grep -q "Height: 700" "$tmp/geometry-full" && break
    sleep 0.1
  done
  xdotool key F11
  for i in $(seq 1 50); do
    xwininfo -id "$win" | grep -E "Absolute|Width|Height" >"$tmp/geometry-after"
    cmp -s "$tmp/geometry-before" "$tmp/geometry-after" && break
    sleep 0.1
  done

  # Always on top, then translucent, from the Window menu.
  xdotool key --delay 150 alt+w o t
  for i in $(seq 1 30); do
    xprop -id "$win" _NET_WM_STATE >"$tmp/wm-state"
    grep -q ABOVE "$tmp/wm-state" && break
    sleep 0.1
  done
  xdotool key --delay 150 alt+w o r
  for i in $(seq 1 30); do
    xprop -id "$win" _NET_WM_WINDOW_OPACITY >"$tmp/opacity"
    grep -q "= " "$tmp/opacity" && break
    sleep 0.1
  done
  stop_editor
' sh "$bin" "$tmp" "$shot" "$here"

printf '1a\n' >"$tmp/a.want"
printf '2b\n' >"$tmp/b.want"
printf '3c\n' >"$tmp/c.want"
check "a click on a tab activates its file" test "$(cat "$tmp/row" 2>/dev/null)" != none
check "typing after the click lands in the first file" cmp -s "$tmp/a.txt" "$tmp/a.want"
check "typing after the second click lands in the second file" cmp -s "$tmp/b.txt" "$tmp/b.want"
check "Ctrl+Tab goes to the next tab" cmp -s "$tmp/c.txt" "$tmp/c.want"
check "the window menu activates its first window" test -f "$tmp/menu-activated"
check "F11 covers the screen" grep -q "Width: 1024" "$tmp/geometry-full"
check "F11 again gives the geometry back" cmp -s "$tmp/geometry-before" "$tmp/geometry-after"
check "Always on Top sets the window state" grep -q "_NET_WM_STATE_ABOVE" "$tmp/wm-state"
# 192 of 255 as the 32-bit opacity value: 0xC0C0C0C0.
check "Translucent sets the window opacity" grep -q "3233857728" "$tmp/opacity"
[ -s "$tmp/stderr" ] && { echo "standard error:"; cat "$tmp/stderr"; }
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
