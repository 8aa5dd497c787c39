#!/bin/bash
# The Open and Save As dialogs of the real editor under a virtual X server
# with a window manager, driven by real X key events:
# - Ctrl+O, a typed path and Enter open the file;
# - a missing name is asked for, and Yes creates and opens it;
# - Save As of a new document with "Unicode" chosen in the encoding field
#   (Alt+E) writes UTF-16 LE.
# usage: files_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop cmp

printf 'hello\n' >"$tmp/hello.txt"
printf '\xff\xfe\x61\x00\x62\x00' >"$tmp/saved.want"
private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2
  . "$3/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  start_editor "$tmp/stderr" "$bin" || exit 1
  xdotool windowactivate --sync "$win"

  # open_typed PATH: Ctrl+O, PATH typed into the name field, Enter.
  open_typed() {
    xdotool key --delay 40 ctrl+o
    box=$(wait_for_dialog "^(Open|打开)$") || return 1
    xdotool windowactivate --sync "$box"
    sleep 0.5
    xdotool type --delay 20 "$1"
    xdotool key --delay 40 Return
  }

  # ---- 1. A typed path and Enter open it.
  open_typed "$tmp/hello.txt"
  wait_for_title "hello\.txt" && echo opened >"$tmp/result-open"

  # ---- 2. A missing name: asked, Yes creates it.
  if open_typed "$tmp/brand new.txt" && question=$(wait_for_dialog "^Kastrell$"); then
    echo asked >"$tmp/result-asked"
    xdotool windowactivate --sync "$question" key --delay 40 Return
  fi
  wait_for_title "brand new\.txt" && [ -f "$tmp/brand new.txt" ] && echo created >"$tmp/result-create"

  # ---- 3. Save As with another encoding.
  # Plain keys only: a character outside the keyboard map makes xdotool
  # remap a key for a moment, and a loaded machine sees the old mapping.
  xdotool key --delay 40 ctrl+n
  wait_for_title "^(Untitled|无标题)[^*]* – " || exit 1
  xdotool type --delay 40 "ab"
  wait_for_title "^(Untitled|无标题)[^–]* \* – " || exit 1
  xdotool key --delay 40 ctrl+s
  if box=$(wait_for_dialog "^(Save As|另存为)$"); then
    xdotool windowactivate --sync "$box"
    sleep 0.5
    xdotool key --delay 40 ctrl+a
    xdotool type --delay 20 "$tmp/saved.txt"
    xdotool key --delay 60 alt+e Home Down Return
  fi
  wait_for_file "$tmp/saved.txt" "$tmp/saved.want" 15
  stop_editor
' _ "$bin" "$tmp" "$here" >"$tmp/xvfb" 2>&1

check "Ctrl+O, a typed path and Enter open the file" [ -f "$tmp/result-open" ]
check "a missing name is asked for" [ -f "$tmp/result-asked" ]
check "Yes creates and opens it" [ -f "$tmp/result-create" ]
check "Save As with Unicode writes UTF-16 LE" cmp -s "$tmp/saved.txt" "$tmp/saved.want"
if [ "$failures" -gt 0 ]; then
  [ -f "$tmp/saved.txt" ] && echo "saved: $(od -An -tx1 "$tmp/saved.txt")"
  grep -v XDG_RUNTIME "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | head -20
  exit 1
fi
