#!/usr/bin/env bash
# Start-up of the editor with large or broken settings files, against a start
# with the same settings but nothing large, in the same run: exec to the
# first painted document (a small file named on the command line; the program
# ends there, before its exit would write the settings), best and median of
# 7 rounds.
#  - a workspace of 30,000 entries without file names (so that nothing is
#    opened and the time is the reading's; "Save Workspace" is on);
#  - a main settings file with a 60 MB line (skipped on every read, kept
#    aside at the first write).
# Goal: each within a second of the plain start.
# Uses Xvfb when it is installed, else Qt's offscreen platform.
#   bench/settings_startup_bench.sh build/release
set -euo pipefail
build="${1:-build/release}"
editor="$build/bin/kastrell"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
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

# The settings folders of the three starts, kept pristine: a start's exit
# writes its settings (the workspace it had, the main file without the long
# line), so each start gets a fresh copy, made before its clock starts.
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
ls -l "$work/pristine/workspace/kastrell/workspace_u.ini" "$work/pristine/line/kastrell/kastrell_u.ini" |
  awk '{printf "%s: %.1f MB\n", $NF, $5 / 1048576}' | sed "s|$work/pristine/||"

now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1000000}'; }
start_ms() {
  local a b
  rm -rf "$work/$1" && mkdir -p "$work/$1" && cp -a "$work/pristine/$1" "$work/$1/config"
  a="$(now_ms)"
  XDG_CONFIG_HOME="$work/$1/config" XDG_DATA_HOME="$work/$1/data" KASTRELL_EXIT_AFTER_FIRST_PAINT=1 \
    timeout 120 "$editor" "$work/file.txt" > /dev/null 2>&1 || true
  b="$(now_ms)"
  awk -v a="$a" -v b="$b" 'BEGIN{printf "%.1f", b - a}'
}
stats() { sort -n | awk '{v[NR] = $1} END {printf "best %.0f ms, median %.0f ms", v[1], v[int((NR + 1) / 2)]}'; }

for case in plain workspace line; do start_ms "$case" > /dev/null; done  # first starts: folders, file cache
declare -A times
for _ in $(seq 7); do
  for case in plain workspace line; do times[$case]+="$(start_ms "$case")"$'\n'; done
done
echo "platform: $platform; load: $(uptime | sed 's/.*load average: //')"
for case in plain workspace line; do
  echo "$case: $(printf '%s' "${times[$case]}" | stats)"
done
