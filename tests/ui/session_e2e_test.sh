#!/bin/bash
# The real editor under a virtual X server with "Save Workspace" on: a file
# typed into and then sent SIGTERM keeps a copy of the typed text next to it
# (the file itself untouched), the program ends with 128 + 15 and the
# workspace is written; the next start opens the file again by itself.
# usage: session_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool iconv

# The settings files are UTF-16 LE with a signature and CR LF.
mkdir -p "$tmp/cfg/kastrell"
printf '[Options]\r\nSave Workspace=1\r\n' | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } \
  >"$tmp/cfg/kastrell/kastrell_u.ini"
printf 'first\nsecond\n' >"$tmp/notes.txt"

export XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  # The virtual X server first takes connections (up to five seconds).
  for i in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  wait_window() {
    for i in $(seq 1 100); do
      win=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
      [ -n "$win" ] && return 0
      sleep 0.1
    done
    return 1
  }
  "$1" "$2/notes.txt" 2>"$2/stderr1" & pid=$!
  wait_window "Kastrell 3" || { echo "no window" >&2; kill -9 $pid; exit 1; }
  sleep 1.5
  xdotool windowfocus --sync "$win"
  xdotool type --delay 40 "typed "
  sleep 0.5
  kill -TERM $pid
  wait $pid
  echo $? >"$2/exit1"
  # The next start restores the workspace: the window names the file.
  "$1" 2>"$2/stderr2" & pid=$!
  if wait_window "notes.txt"; then echo yes >"$2/restored"; fi
  kill -TERM $pid
  wait $pid
' _ "$bin" "$tmp" >"$tmp/xvfb" 2>&1

check "SIGTERM ends with 143" [ "$(cat "$tmp/exit1" 2>/dev/null)" = 143 ]
check "the file itself is untouched" [ "$(cat "$tmp/notes.txt")" = $'first\nsecond' ]
check "a copy keeps the typed text" grep -q '^typed first$' "$tmp/notes.txt.tmp"
check "the workspace names the file" \
  sh -c "iconv -f UTF-16LE -t UTF-8 '$tmp/cfg/kastrell/workspace_u.ini' | grep -q 'File=$tmp/notes.txt'"
check "the next start reopens it" [ -f "$tmp/restored" ]
if [ "$failures" -ne 0 ]; then
  cat "$tmp/xvfb" "$tmp/stderr1" "$tmp/stderr2" 2>/dev/null | grep -v XDG_RUNTIME | head -20
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
