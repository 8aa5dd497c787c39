#!/usr/bin/env bash
# Start-up of the editor: from exec until the display server holds the first
# frame of the main window, with cold settings (a fresh settings and data
# folder every run) and warm ones, against a bare Qt Widgets window with a
# menu bar and against vim -u NONE in a terminal (xterm when it is installed,
# else a pseudo-terminal without a window), back to back and after a pause
# in which another process churns 1 GB (see bench/timed_runs.py), best and
# median of ROUNDS runs (default 5). Then starts with large or broken
# settings files against a plain one, and a second start that hands one file
# to a running copy, until it exits.
# Uses Xvfb when it is installed, else Qt's offscreen platform.
#   bench/startup_bench.sh [build/release] [ROUNDS]
# BEFORE_BUILD=DIR adds the empty window of a second build (e.g. a tree of an
# earlier commit) to the same rounds, cold and warm, as before-cold and
# before-warm.
# Goals: an empty window (cold and warm) at most 1.5x the bare window and no
# slower than vim in a terminal. SCHEDULES=b2b (or pause) takes only one
# schedule for the first part.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
editor="$(realpath "$build/bin/kastrell")"
bare="$(realpath "$build/bench/bare_window")"
work="$(mktemp -d)"
first_pid=""
. "$(dirname "$0")/timing.sh"
cleanup() {
  # The running copy writes its settings as it ends: wait for it.
  [ -n "$first_pid" ] && { kill "$first_pid" && wait "$first_pid"; } 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

start_display
mkdir -m 700 "$work/rt"
export XDG_RUNTIME_DIR="$work/rt" KASTRELL_ACP=1252

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1000000}'; }
warm_env="XDG_CONFIG_HOME=$work/warm/config XDG_DATA_HOME=$work/warm/data KASTRELL_QUIT_ON_FIRST_PAINT=1"
env $warm_env "$editor" -w > /dev/null 2>&1 || true  # makes the warm settings; also warms the file cache
"$bare" > /dev/null 2>&1 || true
vim_runs=(--pty vim-pty "vim-pty=vim -u NONE -N -n -c redraw -c q")
vim_peers=(--peer vim-pty)
if command -v xterm > /dev/null && [ "$QT_QPA_PLATFORM" = xcb ]; then
  vim_runs+=("vim-xterm=xterm -geometry 160x50 -e vim -u NONE -N -n -c redraw -c q")
  vim_peers+=(--peer vim-xterm)
fi
before_runs=()
if [ -n "${BEFORE_BUILD:-}" ]; then
  before="$(realpath "$BEFORE_BUILD/bin/kastrell")"
  before_warm_env="XDG_CONFIG_HOME=$work/before-warm/config XDG_DATA_HOME=$work/before-warm/data KASTRELL_QUIT_ON_FIRST_PAINT=1"
  env $before_warm_env "$before" -w > /dev/null 2>&1 || true
  before_runs=(--setup "before-cold=rm -rf $work/before-cold"
    "before-cold=XDG_CONFIG_HOME=$work/before-cold/config XDG_DATA_HOME=$work/before-cold/data KASTRELL_QUIT_ON_FIRST_PAINT=1 $before -w"
    "before-warm=$before_warm_env $before -w")
  echo "before: $before"
fi
echo "platform: $platform"
echo "== an empty window; goal: kastrell at most 1.5x the bare window and no slower than vim in a terminal"
timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" --unit ms --peer bare "${vim_peers[@]}" \
  --setup "cold=rm -rf $work/cold" \
  "bare=$bare" \
  "cold=XDG_CONFIG_HOME=$work/cold/config XDG_DATA_HOME=$work/cold/data KASTRELL_QUIT_ON_FIRST_PAINT=1 $editor -w" \
  "warm=$warm_env $editor -w" \
  "${before_runs[@]}" \
  "${vim_runs[@]}"

# Large and broken settings files, each start from exec to the first painted
# document (a small file named on the command line; the program ends there,
# before its exit would write the settings), best and median of 7, against a
# start with the same settings but nothing large:
#  - a workspace of 30,000 entries without file names (so that nothing is
#    opened and the time is the reading's; "Save Workspace" is on);
#  - a main settings file with a 60 MB line (skipped on every read).
# Goal: each within a second of the plain start. A start's exit writes its
# settings, so each start gets a fresh copy of them before its clock starts.
python3 - "$work" <<'EOF'
import os, sys
work = sys.argv[1]
def utf16(text): return b'\xff\xfe' + text.encode('utf-16-le')
main = '[Options]\r\nSave Workspace=1\r\n'
for case in ('plain', 'workspace', 'line'):
    os.makedirs(f'{work}/pristine/{case}/kastrell')
    with open(f'{work}/pristine/{case}/kastrell/kastrell_u.ini', 'wb') as f:
        f.write(utf16(main))
entries = ['\r\n[Workspace]\r\nCount=30000\r\nActive=0\r\n']
for i in range(30000):
    entries.append(f'[Workspace\\{i}]\r\nFile=\r\nLine={i}\r\nIndex=4\r\nMarker Count=2\r\n'
                   f'Marker=0300000009000000FF\r\nConverter=65001\r\nRead Only=0\r\nPlacement={"42" * 66}FF\r\n')
with open(f'{work}/pristine/workspace/kastrell/workspace_u.ini', 'wb') as f:
    f.write(utf16(''.join(entries)))
with open(f'{work}/pristine/line/kastrell/kastrell_u.ini', 'wb') as f:
    f.write(utf16(main + 'Huge=') + b'x\x00' * (30 << 20) + utf16('\r\n')[2:])
EOF
echo "int main() { return 0; }" > "$work/file.txt"
settings_ms() {
  local a b
  rm -rf "${work:?}/$1" && mkdir -p "$work/$1" && cp -a "$work/pristine/$1" "$work/$1/config"
  a="$(now_ms)"
  XDG_CONFIG_HOME="$work/$1/config" XDG_DATA_HOME="$work/$1/data" KASTRELL_EXIT_AFTER_FIRST_PAINT=1 \
    timeout 120 "$editor" "$work/file.txt" > /dev/null 2>&1 || true
  b="$(now_ms)"
  awk -v a="$a" -v b="$b" 'BEGIN{printf "%.1f", b - a}'
}
best_median() { sort -n | awk '{v[NR] = $1} END {printf "best %.0f ms, median %.0f ms", v[1], v[int((NR + 1) / 2)]}'; }
for case in plain workspace line; do settings_ms "$case" > /dev/null; done
declare -A settings_times
for _ in $(seq 7); do
  for case in plain workspace line; do settings_times[$case]+="$(settings_ms "$case")"$'\n'; done
done
echo "settings as plain as can be:           $(printf '%s' "${settings_times[plain]}" | best_median)"
echo "a workspace of 30,000 entries (15 MB): $(printf '%s' "${settings_times[workspace]}" | best_median)"
echo "a 60 MB line in the main settings:     $(printf '%s' "${settings_times[line]}" | best_median)"

# A running copy, then second starts that hand one file over.
min() { awk -v a="$1" -v b="$2" 'BEGIN{print (a < b) ? a : b}'; }
time_ms() {
  local a b
  a="$(now_ms)"
  "$@" > /dev/null 2>&1 || true
  b="$(now_ms)"
  awk -v a="$a" -v b="$b" 'BEGIN{printf "%.1f", b - a}'
}
echo "text" > "$work/file.txt"
XDG_CONFIG_HOME="$work/warm/config" XDG_DATA_HOME="$work/warm/data" "$editor" -w > /dev/null 2>&1 &
first_pid=$!
for _ in $(seq 100); do [ -S "$work/rt/kastrell/commands.socket" ] && break; sleep 0.05; done
sleep 0.3
handover() { XDG_CONFIG_HOME="$work/warm/config" "$editor" -e "$work/file.txt"; }
hand_ms=999999
for _ in $(seq 9); do hand_ms="$(min "$(time_ms handover)" "$hand_ms")"; done
echo "second start handing one file over, until it exits: ${hand_ms} ms (goal < 100 ms)"
