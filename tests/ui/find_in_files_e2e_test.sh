#!/bin/bash
# Find in files in the real editor under a virtual X server, driven by real
# X key events: Ctrl+Shift+F opens the dialog over the open document, the
# file type is typed, Alt+R picks the document's folder, Enter searches, Ctrl+F5
# jumps to the first match; a character typed there and Ctrl+S show in the
# saved file where the caret landed.
# usage: find_in_files_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
mkdir -p "$tmp/tree/sub"
printf 'int a;\n  int needle = 1;\n' >"$tmp/tree/a.c"
printf 'needle\n' >"$tmp/tree/b.txt"
printf 'int a;\n  int Xneedle = 1;\n' >"$tmp/want.c"

private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$4/e2e_support.sh"
    wait_for_display
    start_editor "$3/stderr" "$1" "$2" || exit 1
    xdotool key --delay 80 ctrl+shift+f
    wait_for_dialog "Find in Files" >/dev/null || { stop_editor; exit 1; }
    sleep 0.5
    xdotool type --delay 40 needle
    # Past the helper button to the file types.
    xdotool key --delay 80 Tab Tab
    xdotool type --delay 40 "*.c"
    xdotool key --delay 80 alt+r Return
    # The search ends with its end line; then the first match is opened.
    for i in $(seq 1 100); do
      xdotool search --onlyvisible --name "Find in Files" >/dev/null 2>&1 || break
      sleep 0.1
    done
    sleep 1
    xdotool key --delay 100 ctrl+F5
    sleep 0.5
    xdotool type --delay 40 X
    xdotool key --delay 100 ctrl+s
    for i in $(seq 1 50); do cmp -s "$2" "$3/want.c" && break; sleep 0.1; done
    stop_editor
  ' _ "$bin" "$tmp/tree/a.c" "$tmp" "$(dirname "$0")" >"$tmp/xvfb" 2>&1

if cmp -s "$tmp/tree/a.c" "$tmp/want.c"; then
  echo "PASS: Ctrl+Shift+F, Enter and Ctrl+F5 put the caret on the match"
  exit 0
fi
echo "FAIL: the saved file differs"
echo "--- got"; cat "$tmp/tree/a.c"
cat "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | grep -v XDG_RUNTIME | head -5
exit 1
