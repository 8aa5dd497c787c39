#!/bin/bash
# The real editor under a virtual X server with a window manager, on a large
# file, after its address space was limited (prlimit on the running process,
# which works under the address checker too): Select All and Copy, Cut and
# each show the out-of-memory message instead of ending the program; the
# clipboard keeps what it had and a failed Cut leaves the text in place; a
# Paste at the end then still works.
# usage: memory_e2e_test.sh KASTRELL_BINARY [MEGABYTES]
set -u
bin=$1
size=${2:-160}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xclip xprop prlimit

# Lines of 64 bytes: the copy for the clipboard needs twice the file in UTF-16.
yes "a line of text for the clipboard test, sixty-four bytes long...." | head -c $((size << 20)) >"$tmp/big.txt"
mkdir -p "$tmp/cfg" "$tmp/state"
export XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8
# A failed allocation comes back to the program as a failure, not as the
# address checker's report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2
  . "$3/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  printf before | xclip -selection clipboard
  start_editor "$tmp/stderr" "$bin" "$tmp/big.txt" || exit 1
  wait_for_title "^big\.txt – " 60 || exit 1
  activate "$win"
  # Room for small work, not for a copy of the text.
  used=$(awk "/VmSize/ {print \$2}" /proc/$pid/status)
  prlimit --pid $pid --as=$(( (used + 96 * 1024) * 1024 ))
  for keys in "ctrl+a ctrl+c" "ctrl+x"; do
    xdotool key --delay 100 $keys
    if box=$(wait_for_dialog "^Kastrell$" 30); then
      echo "$keys" >>"$tmp/messages"
      activate "$box"
      xdotool key Return
      for i in $(seq 1 50); do xdotool search --onlyvisible --name "^Kastrell$" >/dev/null 2>&1 || break; sleep 0.1; done
    fi
    kill -0 $pid 2>/dev/null && echo "$keys" >>"$tmp/alive"
  done
  xclip -o -selection clipboard >"$tmp/clipboard" 2>/dev/null
  xdotool getwindowname "$win" >"$tmp/title"
  xdotool key --delay 100 ctrl+End ctrl+v
  wait_for_title "^big\.txt \* – " 30 && kill -0 $pid 2>/dev/null && echo pasted >"$tmp/pasted"
  stop_editor
' _ "$bin" "$tmp" "$here" >"$tmp/xvfb" 2>&1

check "Copy without memory shows the message" grep -qx "ctrl+a ctrl+c" "$tmp/messages"
check "Cut without memory shows the message" grep -qx "ctrl+x" "$tmp/messages"
check "the program is alive after each" [ "$(wc -l <"$tmp/alive" 2>/dev/null)" = 2 ]
check "the clipboard keeps what it had" [ "$(cat "$tmp/clipboard" 2>/dev/null)" = before ]
check "the document is unchanged" grep -q "^big\.txt – " "$tmp/title"
check "a small paste still works" [ -f "$tmp/pasted" ]
if [ "$failures" -ne 0 ]; then
  cat "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | grep -v XDG_RUNTIME | head -30
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
