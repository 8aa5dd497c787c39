#!/usr/bin/env bash
# A captured user tool's output into the output window of the real main
# window, from the start of the program to the timing line
# (KASTRELL_RUN_TOOL_AND_EXIT runs the tool once the window is up and ends
# the program after the timing line), against xterm showing the same
# command's output (xterm -e, which ends with the command), under the same
# Xvfb in the same run: seq 1000000, and 200,000 GCC-style warnings read with
# the GCC/Clang pattern. Best and median of ROUNDS runs (default 5), back to
# back and after a pause (bench/timed_runs.py). Goal: 5 times faster than
# xterm.
#   bench/tool_output_bench.sh [build/release] [ROUNDS]
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
editor="$(realpath "$build/bin/kastrell")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-tools-XXXXXX")"
. "$(dirname "$0")/timing.sh"
trap 'stop_display; rm -rf "$work"' EXIT
command -v xterm > /dev/null || { echo "xterm is not installed"; exit 1; }
[ -x "$(dirname "$editor")/kastrell-launcher" ] || { echo "kastrell-launcher is missing beside $editor"; exit 1; }

python3 - "$work/warnings.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(200000):
        f.write(f"src/module{i % 97}/file{i % 1013}.c:{i % 5000 + 1}:{i % 80 + 1}: warning: unused variable 'v{i}' [-Wunused-variable]\n")
PY

# Group 1: tool 1 seq, tool 2 cat of the warnings with the GCC/Clang pattern.
mkdir -p "$work/pristine/kastrell"
python3 - "$work/pristine/kastrell/tool_u.ini" "$work/warnings.txt" <<'PY'
import sys
text = "\r\n".join([
    "[Tools]", "Index=0", "[Tools\\0]", "Count=2", "Text=Bench",
    "[Tools\\0\\0]", "Text=seq", "Command=seq", "Argument=1000000", "RedirOut=1", "Save=0",
    "[Tools\\0\\1]", "Text=warnings", "Command=cat", "Argument=" + sys.argv[2], "RedirOut=1", "Save=0",
    "Pattern=50462977", "Pattern Regex=^([^:]+):([0-9]+):([0-9]+):", ""])
open(sys.argv[1], "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY

start_display
mkdir -m 700 "$work/rt"
export XDG_RUNTIME_DIR="$work/rt" KASTRELL_ACP=1252
echo "platform: $platform"
setup=(--setup "kastrell=rm -rf $work/config && cp -a $work/pristine $work/config")
echo "== seq 1000000; goal: 5x faster than xterm"
timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" --peer xterm "${setup[@]}" \
  "kastrell=XDG_CONFIG_HOME=$work/config KASTRELL_RUN_TOOL_AND_EXIT=1 $editor" \
  "xterm=xterm -e seq 1000000"
echo "== 200,000 GCC-style warnings; goal: 5x faster than xterm"
timed_runs --rounds "$rounds" --schedules "${SCHEDULES:-b2b,pause}" --peer xterm "${setup[@]}" \
  "kastrell=XDG_CONFIG_HOME=$work/config KASTRELL_RUN_TOOL_AND_EXIT=2 $editor" \
  "xterm=xterm -e cat $work/warnings.txt"
