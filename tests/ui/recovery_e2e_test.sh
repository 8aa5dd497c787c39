#!/bin/bash
# The real editor under a virtual X server with a window manager: work kept
# when the program ends without saving is offered at the next start.
# - With automatic saving of temporary copies on, typed text is kept in
#   "a.txt.tmp"; the program is killed with SIGKILL; the next start lists the
#   copy, Enter opens it as a modified "a.txt", and Ctrl+S saves it.
# - More is typed and the program gets SIGTERM: it keeps a copy; the next
#   start offers it again and the saved file has both texts.
# usage: recovery_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xprop iconv cmp

# Automatic saving every 6 seconds, as temporary copies next to the files.
mkdir -p "$tmp/cfg/kastrell" "$tmp/data" "$tmp/state"
printf '[Files]\r\nSave Temp File=1\r\nAuto Save=0\r\nAuto Save Dec=1\r\n' | iconv -f UTF-8 -t UTF-16LE |
  { printf '\xff\xfe'; cat; } >"$tmp/cfg/kastrell/kastrell_u.ini"
printf 'first line\n' >"$tmp/a.txt"

private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shot=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1

  # ---- Killed: the automatic copy is all there is.
  start_editor "$tmp/stderr-1" "$bin" "$tmp/a.txt" || exit 1
  activate "$win"
  xdotool key --delay 60 ctrl+End
  xdotool type --delay 60 "killed "
  for i in $(seq 1 200); do grep -q "killed" "$tmp/a.txt.tmp" 2>/dev/null && break; sleep 0.1; done
  # The copy is put in place first and listed for the next start just after:
  # kill only once the list names a copy of this size.
  for i in $(seq 1 100); do
    size=$(stat -c %s "$tmp/a.txt.tmp" 2>/dev/null)
    grep -q "	$size	.*a\.txt\.tmp" "$tmp/state/kastrell/recovery.list" 2>/dev/null && break
    sleep 0.1
  done
  kill -9 $pid
  wait $pid 2>/dev/null

  # ---- The next start offers it; Enter opens it; Ctrl+S saves it.
  start_editor "$tmp/stderr-2" "$bin" || exit 1
  if box=$(wait_for_dialog "^Recovered Work$" 20); then
    echo offered >"$tmp/offered-1"
    [ -n "$shot" ] && import -window root "$shot"
    activate "$box"
    xdotool key --delay 80 Return
  fi
  wait_for_title "^a\.txt \* – " && echo modified >"$tmp/opened-1"
  xdotool key --delay 80 ctrl+s
  printf "first line\nkilled " >"$tmp/a.want-1"
  wait_for_file "$tmp/a.txt" "$tmp/a.want-1" && cp "$tmp/a.txt" "$tmp/a.saved-1"

  # ---- Ended by SIGTERM: a copy is written, the next start offers it.
  xdotool key --delay 60 ctrl+End
  xdotool type --delay 60 "then terminated"
  wait_for_title "^a\.txt \* – "
  kill -TERM $pid
  wait $pid 2>/dev/null
  start_editor "$tmp/stderr-3" "$bin" || exit 1
  if box=$(wait_for_dialog "^Recovered Work$" 20); then
    echo offered >"$tmp/offered-2"
    activate "$box"
    xdotool key --delay 80 Return
  fi
  wait_for_title "^a\.txt \* – "
  xdotool key --delay 80 ctrl+s
  printf "first line\nkilled then terminated" >"$tmp/a.want-2"
  wait_for_file "$tmp/a.txt" "$tmp/a.want-2"
  stop_editor
' _ "$bin" "$tmp" "$shot" "$here" >"$tmp/xvfb" 2>&1

check "after SIGKILL the automatic copy is offered" [ -f "$tmp/offered-1" ]
check "Open makes it a modified a.txt" [ -f "$tmp/opened-1" ]
check "and Ctrl+S saves the kept text" cmp -s "$tmp/a.saved-1" "$tmp/a.want-1"
check "after SIGTERM the copy is offered again" [ -f "$tmp/offered-2" ]
check "the saved file has both texts" cmp -s "$tmp/a.txt" "$tmp/a.want-2"
check "no copy is left once saved" [ ! -e "$tmp/a.txt.tmp" ]
if [ "$failures" -ne 0 ]; then
  cat "$tmp/xvfb" "$tmp"/stderr-* 2>/dev/null | grep -v XDG_RUNTIME | head -30
  # What the killed program left: its copies and its list of them.
  ls -la --time-style=full-iso "$tmp"
  find "$tmp/state" -type f -exec sh -c 'echo "== $1"; head -c 2000 "$1"' _ {} \;
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
