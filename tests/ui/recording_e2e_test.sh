#!/bin/bash
# Keystroke recordings in the real editor under a virtual X server with a
# window manager, driven by real X events: Tools > Keystroke Recordings >
# Record, slot 1 chosen with Return, a find from the Find dialog, typing and
# Home, Record again to stop; Play Recording 1 repeats it on the next line;
# Ctrl+S saves and Ctrl+Q quits, which writes "default0_mac". A second start
# reads the slot back and plays it on the third line.
# usage: recording_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop cmp

printf 'a key\nb key\nc key\nd key\n' >"$tmp/lines.txt"
printf '#a K\n#b K\nc key\nd key\n' >"$tmp/want-1.txt"
printf '#a K\n#b K\n#c K\nd key\n' >"$tmp/want-2.txt"
# The find (option digits: case, word, regex, down, wrap; the length; the
# text), "K", Home (32961), "#": each code little-endian, each record ends
# with a zero byte.
printf '\x24\xe1\x00\x0000011%08xkey\x00\x00\x00\x00\x00K\x00\xc1\x80\x00\x00\x00\x00\x00\x00\x00#\x00' 3 \
  >"$tmp/want.mac"
private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2
  . "$3/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  menu() {  # Tools > Keystroke Recordings > the item with mnemonic $1
    xdotool key --delay 150 alt+t k "$1"
    sleep 0.5
  }

  start_editor "$tmp/stderr-1" "$bin" "$tmp/lines.txt" || exit 1
  xdotool windowactivate --sync "$win"
  menu r
  dialog=$(wait_for_dialog "Select Keystroke Recording") || exit 1
  xdotool key --delay 100 Return
  sleep 0.5
  xdotool key --delay 100 ctrl+f
  wait_for_dialog "^Find$" >/dev/null || exit 1
  xdotool type --delay 40 key
  xdotool key --delay 150 Return Escape
  sleep 0.5
  xdotool type --delay 60 K
  xdotool key --delay 100 Home
  xdotool type --delay 60 "#"
  menu r    # stops the recording
  menu 1    # plays it: the next "key" is on the second line
  xdotool key --delay 100 ctrl+s
  wait_for_file "$tmp/lines.txt" "$tmp/want-1.txt" || echo "first save differs" >&2
  xdotool key --delay 100 ctrl+q
  for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  stop_editor
  cp "$tmp/lines.txt" "$tmp/after-1.txt"

  start_editor "$tmp/stderr-2" "$bin" "$tmp/lines.txt" || exit 1
  xdotool windowactivate --sync "$win"
  menu 1
  xdotool key --delay 100 ctrl+s
  wait_for_file "$tmp/lines.txt" "$tmp/want-2.txt"
  xdotool key --delay 100 ctrl+q
  for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  stop_editor
' _ "$bin" "$tmp" "$here" >"$tmp/xvfb" 2>&1

check "a recorded find, typing and Home played on the next line" cmp -s "$tmp/want-1.txt" "$tmp/after-1.txt"
check "the slot file written at exit" cmp -s "$tmp/want.mac" "$tmp/cfg/kastrell/default0_mac"
check "the slot read at the next start plays again" cmp -s "$tmp/want-2.txt" "$tmp/lines.txt"
if [ "$failures" -gt 0 ]; then
  echo "--- file"; cat "$tmp/lines.txt"
  echo "--- slot"; od -c "$tmp/cfg/kastrell/default0_mac" 2>&1 | head -5
  grep -hv XDG_RUNTIME "$tmp/xvfb" "$tmp"/stderr-* 2>/dev/null | head -10
  exit 1
fi
exit 0
