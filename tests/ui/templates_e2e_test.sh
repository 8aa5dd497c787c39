#!/bin/bash
# The real editor under a virtual X server, typed into with xdotool: "if "
# in a C file expands from the shipped auto-completion file with the caret
# between the parentheses, the same word inside a string stays as typed, and
# Ctrl+S writes the result; the bytes on disk are compared.
# usage: templates_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
private_folders "$tmp"

: >"$tmp/typed.c"
printf 'if (x) {\n}\ns = "if ";' >"$tmp/want.c"

for attempt in 1 2 3; do
  : >"$tmp/typed.c"
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$3/e2e_support.sh"
    wait_for_display
    start_editor "$2/stderr" "$1" "$2/typed.c" || exit 1
    # "if " expands; "x" lands between the parentheses.
    xdotool type --delay 60 "if x"
    xdotool key --delay 40 ctrl+End Return
    # Inside a string nothing expands.
    xdotool type --delay 60 "s = \"if \";"
    sleep 0.3
    xdotool key --delay 40 ctrl+s
    for i in $(seq 1 100); do
      cmp -s "$2/typed.c" "$2/want.c" && break
      sleep 0.1
    done
    stop_editor
  ' _ "$bin" "$tmp" "$(dirname "$0")" >"$tmp/xvfb.log" 2>&1
  grep -q "no window" "$tmp/xvfb.log" || break
done

check "typed C file expands if and keeps the string" cmp -s "$tmp/typed.c" "$tmp/want.c"
if [ "$failures" -gt 0 ]; then
  echo "  want: $(od -An -c "$tmp/want.c" | tr -s ' \n' ' ')"
  echo "  got:  $(od -An -c "$tmp/typed.c" | tr -s ' \n' ' ')"
  grep -v XDG_RUNTIME "$tmp/xvfb.log" "$tmp/stderr" 2>/dev/null | head -5
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
