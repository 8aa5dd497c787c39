#!/bin/bash
# The spell check of the real editor under a virtual X server, driven by real
# X key events: Tools > Spell Check > Document through the menu keys, Alt+E
# (Replace All), Alt+I (Ignore) and Alt+D (Add) in the dialog, Enter on the
# closing message, Ctrl+S; the saved file and the user dictionary on disk
# show every step.
# usage: spell_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
printf 'teh wrng fine teh\nzorpix\n' >"$tmp/letter.txt"
printf 'the wrng fine the\nzorpix\n' >"$tmp/want.txt"
mkdir -p "$tmp/cfg/kastrell"
printf '\xff\xfe' >"$tmp/cfg/kastrell/registry_u.ini"
printf '[Spell Checker]\r\n0=1\r\n' | iconv -f UTF-8 -t UTF-16LE >>"$tmp/cfg/kastrell/registry_u.ini"

XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$5/e2e_support.sh"
    wait_for_display
    start_editor "$3/stderr" "$1" "$2" || exit 1
    xdotool key --delay 150 alt+t s d
    sleep 1.5
    # teh: Replace All with the correction; wrng: Ignore; zorpix: Add.
    xdotool key --delay 400 alt+e alt+i alt+d
    sleep 1
    if [ -n "$4" ]; then import -window root "$4"; fi
    # The closing message, then the save.
    xdotool key --delay 200 Return ctrl+s
    sleep 1
    stop_editor
  ' _ "$bin" "$tmp/letter.txt" "$tmp" "$shot" "$(dirname "$0")" >"$tmp/xvfb" 2>&1

fail=0
if ! cmp -s "$tmp/letter.txt" "$tmp/want.txt"; then
  echo "FAIL: the saved file differs"; echo "--- got"; cat "$tmp/letter.txt"; fail=1
fi
if [ "$(cat "$tmp/cfg/kastrell/custom.usd" 2>/dev/null)" != "zorpix" ]; then
  echo "FAIL: custom.usd does not hold the added word"; cat "$tmp/cfg/kastrell/custom.usd" 2>/dev/null; fail=1
fi
if [ $fail = 0 ]; then
  echo "PASS: spell check through the menu keys and the dialog"
  exit 0
fi
cat "$tmp/xvfb" "$tmp/stderr" 2>/dev/null | grep -v XDG_RUNTIME | head -5
exit 1
