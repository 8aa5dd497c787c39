#!/bin/bash
# User tools in the real editor under a virtual X server: Ctrl+1 runs make on
# a C file with an error, Ctrl+F5 jumps to the error and typed text lands
# there; Ctrl+2 gives cp a file named with blanks, quotes, "$(...)" and
# backticks, which reaches it whole while nothing in the name runs.
# usage: tools_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool make gcc cp python3
private_folders "$tmp"
work="$tmp/work dir"
mkdir -p "$work" "$tmp/cfg/kastrell"
printf 'int main(void) {\n  int x = 1\n  return y;\n}\n' >"$work/bad.c"
printf 'all:\n\tgcc -c bad.c -o /dev/null\n' >"$work/Makefile"
hostile="$work/it's \"a\" \$(touch ran) \`touch ran\`; touch ran.txt"
printf 'keep me\n' >"$hostile"

# Group 1: make in the document's folder, read with the GCC/Clang pattern;
# cp of the document beside itself.
python3 - "$tmp/cfg/kastrell/tool_u.ini" <<'PY'
import sys
text = "\r\n".join([
    "[Tools]", "Index=0",
    "[Tools\\0]", "Count=2", "Text=Build",
    "[Tools\\0\\0]", "Text=&Make", "Command=make", "Argument=", "InitDir=$(FileDir)",
    "RedirOut=1", "Save=1", "Pattern=50462977", "Pattern Regex=^([^:]+):([0-9]+):([0-9]+):",
    "[Tools\\0\\1]", "Text=&Copy", "Command=cp", "Argument=$(FilePath) \"$(FileDir)/copied.txt\"",
    "InitDir=$(FileDir)", "RedirOut=1", "Save=0", ""])
open(sys.argv[1], "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY

xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$4/e2e_support.sh"
    wait_for_display
    cd "$2"
    start_editor "$3/stderr1" "$1" "$2/bad.c" || exit 1
    xdotool key --delay 100 ctrl+1
    sleep 3
    xdotool key --delay 100 ctrl+F5
    sleep 1
    xdotool type --delay 40 XYZ
    xdotool key --delay 100 ctrl+s
    sleep 1
    stop_editor
    start_editor "$3/stderr2" "$1" "$5" || exit 1
    xdotool key --delay 100 ctrl+2
    sleep 2
    stop_editor
  ' _ "$bin" "$work" "$tmp" "$(dirname "$0")" "$hostile" >"$tmp/xvfb" 2>&1

check "typed text lands at the error make reported" \
  test "$(sed -n 3p "$work/bad.c")" = "  XYZreturn y;"
check "the file name reaches cp whole" cmp -s "$hostile" "$work/copied.txt"
check "nothing in the file name ran" test ! -e "$work/ran" -a ! -e "$work/ran.txt" -a ! -e "$tmp/ran"
if [ "$failures" -ne 0 ]; then
  cat "$work/bad.c"; ls -la "$work"
  cat "$tmp/xvfb" "$tmp/stderr1" "$tmp/stderr2" 2>/dev/null | grep -v XDG_RUNTIME | head -20
  exit 1
fi
exit 0
