#!/bin/bash
# Edit > Convert (转换) of the real editor under a virtual X server, driven by real X
# key events: the menu's mnemonics open the sort dialog, Enter sorts (the
# final line break stays last), Tabs to Spaces follows from the same menu,
# and Ctrl+S saves; the saved file shows every step.
# usage: transform_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
printf 'pear\n\tapple\nfig\n' >"$tmp/fruit.txt"
printf '        apple\nfig\npear\n' >"$tmp/want.txt"

XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$5/e2e_support.sh"
    wait_for_display
    start_editor "$3/stderr" "$1" "$2" || exit 1
    # Edit (E), Convert (V), Sort (O): the dialog opens on Ascending; Enter sorts.
    xdotool key --delay 200 alt+e v o
    sleep 1
    xdotool key --delay 100 Return
    sleep 0.5
    # Without a window manager nobody gives the main window the focus back
    # when the dialog closes.
    xdotool windowfocus --sync "$win"
    # Edit, Convert, Tabs to Spaces (T in the English menu this locale gets).
    xdotool key --delay 200 alt+e v t
    sleep 0.5
    if [ -n "$4" ]; then import -window root "$4"; fi
    xdotool key --delay 100 ctrl+s
    sleep 1
    stop_editor
  ' _ "$bin" "$tmp/fruit.txt" "$tmp" "$shot" "$(dirname "$0")" >"$tmp/xvfb" 2>&1

if cmp -s "$tmp/fruit.txt" "$tmp/want.txt"; then
  echo "PASS: sort and tabs to spaces through the menu"
  exit 0
fi
echo "FAIL: the saved file differs"
echo "--- got"; od -c "$tmp/fruit.txt" | head
cat "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | grep -v XDG_RUNTIME | head -5
exit 1
