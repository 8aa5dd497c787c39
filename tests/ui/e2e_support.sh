# Shared by the end-to-end scripts (sourced).

# require_tools TOOL...: skips the test (exit 77) when a tool is missing, and
# makes a temporary folder $tmp removed at exit.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
}

# wait_for_window PID: prints the id of the editor's main window once it is
# shown; kills PID and fails when it has not come within ten seconds.
wait_for_window() {
  local win="" i
  for i in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name "Kastrell 3" 2>/dev/null | head -1)
    if [ -n "$win" ]; then
      echo "$win"
      return 0
    fi
    sleep 0.1
  done
  echo "no window" >&2
  kill "$1"
  return 1
}

# wait_for_display: waits up to five seconds until the virtual X server takes
# connections, so the program does not start before its display.
wait_for_display() {
  local i
  for i in $(seq 1 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The scripts start Xvfb with -noreset: by default the server resets when its
# last client leaves (each xdotool call is one), and a program that connects
# during the reset fails to start.

# free_display: a display number no X server uses, picked at random so that
# servers started in quick succession (or by other test runs) never share
# one, as "xvfb-run -a" can when the previous server is still going away.
free_display() {
  local n
  while :; do
    n=$((200 + RANDOM % 800))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
  done
}

# start_editor STDERR PROGRAM ARGS...: starts the editor in the background
# with its standard error in STDERR (its pid in $pid), waits for its main
# window (its id in $win) and gives that window the X focus: shortcuts need
# the window active, and without a window manager nobody makes it so.
start_editor() {
  local errors=$1
  shift
  "$@" 2>"$errors" & pid=$!
  win=$(wait_for_window $pid) || return 1
  sleep 1.5
  xdotool windowfocus --sync "$win"
}

# stop_editor: ends the editor start_editor started, by force if it lingers.
stop_editor() {
  kill $pid 2>/dev/null
  sleep 0.3
  kill -9 $pid 2>/dev/null
  return 0
}
