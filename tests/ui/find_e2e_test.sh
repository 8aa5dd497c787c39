#!/bin/bash
# The Replace dialog of the real editor under a virtual X server, driven by
# real X key events: Ctrl+H, the texts typed into its fields, Enter to find,
# Alt+R to replace one match, Alt+A to replace the rest, Escape back to the
# document and Ctrl+S there; the saved file shows every step.
# usage: find_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
printf 'int total = 0;\ntotal += 1;\nreturn total;\n' >"$tmp/sum.c"
printf 'int sum = 0;\nsum += 1;\nreturn sum;\n' >"$tmp/want.c"

XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$5/e2e_support.sh"
    wait_for_display
    start_editor "$3/stderr" "$1" "$2" || exit 1
    xdotool key --delay 60 ctrl+h
    sleep 1
    # The find field has the focus; two tabs (past its helper button) lead
    # to the replace field.
    xdotool type --delay 40 total
    xdotool key --delay 60 Tab Tab
    xdotool type --delay 40 sum
    xdotool key --delay 100 Return alt+r alt+a
    sleep 0.5
    if [ -n "$4" ]; then import -window root "$4"; fi
    # Escape closes the dialog; Ctrl+S then saves the document.
    xdotool key --delay 100 Escape ctrl+s
    sleep 1
    stop_editor
  ' _ "$bin" "$tmp/sum.c" "$tmp" "$shot" "$(dirname "$0")" >"$tmp/xvfb" 2>&1

if cmp -s "$tmp/sum.c" "$tmp/want.c"; then
  echo "PASS: find and replace through the dialog"
  exit 0
fi
echo "FAIL: the saved file differs"
echo "--- got"; cat "$tmp/sum.c"
cat "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | grep -v XDG_RUNTIME | head -5
exit 1
