#!/bin/bash
# The real editor under a virtual X server, driven by real X key events:
# text typed into a file (Chinese characters included, Enter with auto
# indent, Backspace), saved with Ctrl+S, and the bytes on disk compared in
# UTF-8, in cp936 and in UTF-16 LE.
# usage: editing_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool iconv cmp
failures=0

# run_case NAME ACP FILE: starts the editor on FILE with the ANSI code page
# ACP, types into it and saves; the file is then compared with $tmp/NAME.want.
run_case() {
  local name=$1 acp=$2 file=$3 attempt
  cp "$file" "$tmp/$name.orig"
  # A virtual X server that fails to come up is retried, up to three times.
  for attempt in 1 2 3; do
    cp "$tmp/$name.orig" "$file"
    rm -rf "$tmp/cfg-$name"
    run_once "$name" "$acp" "$file"
    grep -q "no window" "$tmp/xvfb-$name" || break
  done
  check_case "$name" "$file"
}

# run_once NAME ACP FILE: one start of the editor on FILE.
run_once() {
  local name=$1 acp=$2 file=$3
  mkdir -p "$tmp/cfg-$name"
  XDG_CONFIG_HOME="$tmp/cfg-$name" XDG_STATE_HOME="$tmp/state-$name" KASTRELL_ACP=$acp LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
      . "$6/e2e_support.sh"
      wait_for_display
      start_editor "$3/stderr-$4" "$1" "$2" || exit 1
      # To the end of the text, then a new line with Chinese text; Backspace
      # takes the "x" back.
      xdotool key --delay 40 ctrl+End Return
      xdotool type --delay 40 "int f() {"
      xdotool key --delay 40 Return
      xdotool type --delay 60 "return 1; /* 中文 */x"
      xdotool key --delay 40 BackSpace Return
      xdotool type --delay 40 "}"
      sleep 0.3
      xdotool key --delay 40 ctrl+s
      # The save may take a while in a sanitizer build on a busy machine.
      for i in $(seq 1 100); do
        cmp -s "$2" "$3/$4.want" && break
        sleep 0.1
      done
      if [ -n "$5" ]; then import -window root "$5"; fi
      stop_editor
    ' _ "$bin" "$file" "$tmp" "$name" "$shot" "$(dirname "$0")" >"$tmp/xvfb-$name" 2>&1
}

# check_case NAME FILE: compares FILE with $tmp/NAME.want.
check_case() {
  local name=$1 file=$2
  if cmp -s "$file" "$tmp/$name.want"; then
    echo "PASS: $name"
  else
    echo "FAIL: $name: the saved file differs"
    echo "  want: $(od -An -tx1 "$tmp/$name.want" | tr -s ' \n' ' ' | cut -c1-300)"
    echo "  got:  $(od -An -tx1 "$file" | tr -s ' \n' ' ' | cut -c1-300)"
    cat "$tmp/xvfb-$name" "$tmp/stderr-$name" 2>/dev/null | grep -v XDG_RUNTIME | head -5
    failures=$((failures + 1))
  fi
  shot=""  # one picture is enough
}

# The typed lines as the C type indents them: tabs of size 4, the closing
# brace back at column 0.
typed=$'\nint f() {\n\treturn 1; /* 中文 */\n}'

# UTF-8: detected from the multi-byte text already in the file.
printf '// é\n' >"$tmp/u8.c"
printf '// é\n%s' "$typed" >"$tmp/u8.want"
run_case u8 1252 "$tmp/u8.c"

# cp936: the system ANSI code page; the file is not UTF-8.
printf '// \xd6\xd0\n' >"$tmp/gbk.c"
printf '// 中\n%s' "$typed" | iconv -f UTF-8 -t CP936 >"$tmp/gbk.want"
run_case gbk 936 "$tmp/gbk.c"

# UTF-16 LE with its signature; lines end in CR LF as the file's do.
printf '// a\r\n' | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$tmp/u16.c"
printf '// a\r\n%s' "${typed//$'\n'/$'\r\n'}" | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$tmp/u16.want"
run_case u16 1252 "$tmp/u16.c"

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
