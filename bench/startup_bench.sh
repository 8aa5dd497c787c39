#!/usr/bin/env bash
# Start-up of the editor: from exec to the first painted main window, with
# cold settings (a fresh settings and data folder every run) and warm ones,
# against a bare Qt Widgets window with a menu bar timed in the same run; and
# a second start that hands one file to a running copy, until it exits.
# Uses Xvfb when it is installed, else Qt's offscreen platform.
#   bench/startup_bench.sh build/release
set -euo pipefail
build="${1:-build/release}"
editor="$build/bin/kastrell"
bare="$build/bench/bare_window"
work="$(mktemp -d)"
xvfb_pid=""
first_pid=""
cleanup() {
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if command -v Xvfb > /dev/null; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb_pid=$!
  sleep 0.5
  export DISPLAY="$display" QT_QPA_PLATFORM=xcb
  platform="Xvfb ($display)"
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen"
fi
mkdir -m 700 "$work/rt"
export XDG_RUNTIME_DIR="$work/rt" KASTRELL_ACP=1252

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1000000}'; }
# time_ms CMD...: wall milliseconds of one run.
time_ms() {
  local a b
  a="$(now_ms)"
  "$@" > /dev/null 2>&1 || true
  b="$(now_ms)"
  awk -v a="$a" -v b="$b" 'BEGIN{printf "%.1f", b - a}'
}
cold() {
  rm -rf "$work/cold"
  XDG_CONFIG_HOME="$work/cold/config" XDG_DATA_HOME="$work/cold/data" KASTRELL_QUIT_ON_FIRST_PAINT=1 "$editor" -w
}
warm() { XDG_CONFIG_HOME="$work/warm/config" XDG_DATA_HOME="$work/warm/data" KASTRELL_QUIT_ON_FIRST_PAINT=1 "$editor" -w; }

warm > /dev/null 2>&1 || true  # makes the warm settings; also warms the file cache
"$bare" > /dev/null 2>&1 || true
# Rounds of one run each, so that the load of a shared machine falls on all
# three alike; the best of each counts.
bare_ms=999999 cold_ms=999999 warm_ms=999999
min() { awk -v a="$1" -v b="$2" 'BEGIN{print (a < b) ? a : b}'; }
for _ in $(seq 9); do
  bare_ms="$(min "$(time_ms "$bare")" "$bare_ms")"
  cold_ms="$(min "$(time_ms cold)" "$cold_ms")"
  warm_ms="$(min "$(time_ms warm)" "$warm_ms")"
done
echo "platform: $platform"
echo "bare Qt window with menu bar: ${bare_ms} ms"
echo "kastrell, cold settings:      ${cold_ms} ms  ($(awk -v a="$cold_ms" -v b="$bare_ms" 'BEGIN{printf "%.2f", a / b}')x, goal <= 1.5x)"
echo "kastrell, warm settings:      ${warm_ms} ms  ($(awk -v a="$warm_ms" -v b="$bare_ms" 'BEGIN{printf "%.2f", a / b}')x, goal <= 1.5x)"

# A running copy, then second starts that hand one file over.
echo "text" > "$work/file.txt"
XDG_CONFIG_HOME="$work/warm/config" XDG_DATA_HOME="$work/warm/data" "$editor" -w > /dev/null 2>&1 &
first_pid=$!
for _ in $(seq 100); do [ -S "$work/rt/kastrell/commands.socket" ] && break; sleep 0.05; done
sleep 0.3
handover() { XDG_CONFIG_HOME="$work/warm/config" "$editor" -e "$work/file.txt"; }
hand_ms=999999
for _ in $(seq 9); do hand_ms="$(min "$(time_ms handover)" "$hand_ms")"; done
echo "second start handing one file over, until it exits: ${hand_ms} ms (goal < 100 ms)"
