#!/bin/bash
# The real editor under a virtual X server with the real clipboard: a column
# block made with the keyboard and copied in one process is pasted as a block
# in a second process; xclip reads what the editor copied (LF line breaks, the
# column marker among the targets) and gives it text to paste; the primary
# selection is made for xclip and pasted with the middle button.
# usage: clipboard_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool xclip cmp
printf 'abcdef\nabcdef\nabcdef\n' >"$tmp/a.txt"
printf 'xy\nxy\n' >"$tmp/b.txt"
mkdir -p "$tmp/cfg"

XDG_CONFIG_HOME="$tmp/cfg" XDG_STATE_HOME="$tmp/state" KASTRELL_ACP=1252 LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    bin=$1 tmp=$2 shot=$3
    # The virtual X server first takes connections (up to five seconds).
    for i in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    # window NAME: the id of the visible window whose title has NAME.
    window() {
      local w=""
      for i in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$w" ] && break
        sleep 0.1
      done
      echo "$w"
    }
    "$bin" "$tmp/a.txt" 2>"$tmp/stderr-a" & a=$!
    wa=$(window "a.txt")
    [ -z "$wa" ] && { echo "no window for a.txt" >&2; kill $a; exit 1; }
    sleep 1.5
    xdotool windowfocus --sync "$wa"
    # A column block from the keyboard: columns 1 to 4 of the three lines.
    xdotool key --delay 60 Right alt+c Down Down Right Right Right Return
    sleep 0.3
    [ -n "$shot" ] && import -window root "$shot"
    xdotool key --delay 60 ctrl+c
    sleep 0.5
    xclip -o -selection clipboard >"$tmp/copied" 2>/dev/null
    xclip -o -selection clipboard -t TARGETS >"$tmp/targets" 2>/dev/null

    # The second process pastes it as a block after the first line.
    "$bin" "$tmp/b.txt" 2>"$tmp/stderr-b" & b=$!
    wb=$(window "b.txt")
    [ -z "$wb" ] && { echo "no window for b.txt" >&2; kill $a $b; exit 1; }
    sleep 1.5
    xdotool windowfocus --sync "$wb"
    xdotool key --delay 60 End ctrl+v
    sleep 0.3
    # Text another program copied, with LF breaks, goes in at the end.
    printf "one\ntwo" | xclip -selection clipboard
    sleep 0.3
    xdotool key --delay 60 ctrl+End ctrl+v ctrl+s
    sleep 0.8
    cp "$tmp/b.txt" "$tmp/b-pasted"

    # The primary selection: made when xclip asks, pasted by a middle click.
    xdotool key --delay 60 ctrl+a
    sleep 0.3
    xclip -o -selection primary >"$tmp/primary" 2>/dev/null
    printf "MID" | xclip -selection primary
    sleep 0.3
    xdotool mousemove --window "$wb" 500 400 click 2
    sleep 0.3
    xdotool key --delay 60 ctrl+s
    sleep 0.8
    kill $a $b 2>/dev/null
    sleep 0.3
    kill -9 $a $b 2>/dev/null
    exit 0
  ' _ "$bin" "$tmp" "$shot" >"$tmp/xvfb" 2>&1

failures=0
check() {  # check NAME WANT FILE: the file holds exactly WANT
  printf '%s' "$2" >"$tmp/want"
  if cmp -s "$tmp/want" "$3"; then
    echo "PASS: $1"
  else
    echo "FAIL: $1: got [$(od -An -c "$3" 2>/dev/null | tr -s ' \n' ' ' | cut -c1-200)]"
    failures=$((failures + 1))
  fi
}
check "column copy reaches xclip with LF breaks" $'bcd\nbcd\nbcd\n' "$tmp/copied"
if grep -qx "application/x-kastrell-column-selection" "$tmp/targets" 2>/dev/null; then
  echo "PASS: the column marker is a target"
else
  echo "FAIL: no column marker among the targets: $(tr '\n' ' ' <"$tmp/targets" 2>/dev/null)"
  failures=$((failures + 1))
fi
check "block pasted in a second process, then xclip's text" $'xybcd\nxybcd\n  bcdone\ntwo' "$tmp/b-pasted"
check "primary selection made for xclip" $'xybcd\nxybcd\n  bcdone\ntwo' "$tmp/primary"
if grep -q "MID" "$tmp/b.txt"; then
  echo "PASS: middle click pastes the primary selection"
else
  echo "FAIL: middle click pasted nothing"
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  grep -v XDG_RUNTIME "$tmp/xvfb" "$tmp/stderr-a" "$tmp/stderr-b" 2>/dev/null | head -10
fi
echo "$((5 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
