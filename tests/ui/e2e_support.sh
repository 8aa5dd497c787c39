# Shared by the end-to-end scripts (sourced).

# check NAME COMMAND...: runs COMMAND and counts it in $passed or $failures,
# printing PASS or FAIL with NAME.
passed=0 failures=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "PASS: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    failures=$((failures + 1))
  fi
}

# require_tools TOOL...: skips the test (exit 77) when a tool is missing, and
# makes a temporary folder $tmp removed at exit (KEEP_TMP=DIR uses DIR and
# keeps it, for a look at what a failed run left).
require_tools() {
  [ -n "${KEEP_TMP:-}" ] && { tmp=$KEEP_TMP; mkdir -p "$tmp"; return 0; }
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

# private_folders DIR: the program's settings, data and state folders under
# DIR (made when missing), and the Western code page and a UTF-8 locale, so
# that a run never reads or writes the user's own files.
private_folders() {
  mkdir -p "$1/cfg" "$1/data" "$1/state"
  export XDG_CONFIG_HOME="$1/cfg" XDG_DATA_HOME="$1/data" XDG_STATE_HOME="$1/state"
  export KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8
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

# start_window_manager: starts openbox on $DISPLAY, as a desktop has a window
# manager (focus, activation and keys then behave as users meet them), and
# waits until it manages the screen. Skips the test (77) without openbox.
start_window_manager() {
  command -v openbox >/dev/null 2>&1 || { echo "SKIP: openbox is not installed"; exit 77; }
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  local i
  for i in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  echo "the window manager did not start" >&2
  return 1
}

# wait_for_title PATTERN [SECONDS]: waits until the window $win has a title
# matching the extended regular expression PATTERN (default 10 seconds).
wait_for_title() {
  local i limit=$(( ${2:-10} * 10 ))
  for i in $(seq 1 "$limit"); do
    xdotool getwindowname "$win" 2>/dev/null | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  echo "title never matched '$1' (it is '$(xdotool getwindowname "$win" 2>/dev/null)')" >&2
  return 1
}

# wait_for_file FILE EXPECTED [SECONDS]: waits until FILE holds exactly the
# bytes of the file EXPECTED.
wait_for_file() {
  local i limit=$(( ${3:-10} * 10 ))
  for i in $(seq 1 "$limit"); do
    cmp -s "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

# wait_for_dialog NAME [SECONDS]: prints the id of a visible window whose
# title matches NAME that is not the main window, once it is shown.
wait_for_dialog() {
  local i w limit=$(( ${2:-10} * 10 ))
  for i in $(seq 1 "$limit"); do
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      [ "$w" != "$win" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# activate WINDOW: makes WINDOW the active window, waits until the window
# manager has switched (to WINDOW, or to a dialog WINDOW opens on being
# activated), and then as long as a person takes to switch windows: Qt takes
# a focus change back that follows the previous one within its focus-out
# delay, so an activation at once after a deactivation is lost.
activate() {
  local i now before
  before=$(xdotool getactivewindow 2>/dev/null)
  xdotool windowactivate "$1" 2>/dev/null
  for i in $(seq 1 100); do
    now=$(xdotool getactivewindow 2>/dev/null)
    if [ "$now" = "$1" ] || { [ -n "$now" ] && [ "$now" != "$before" ]; }; then
      sleep 1
      return 0
    fi
    sleep 0.1
  done
  echo "window $1 never became active" >&2
  return 1
}
