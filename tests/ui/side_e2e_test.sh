#!/bin/bash
# The side window of the real editor under a virtual X server, driven by
# keys alone: -d shows a folder on the directory page, Home and Enter open
# its file; the View menu's Cliptext Window focuses the item list, Enter
# inserts an item around its caret marker, Delete removes another after the
# question, and the library written at exit is compared byte for byte.
# usage: side_e2e_test.sh KASTRELL_BINARY   (SHOT=file.png keeps a screenshot)
set -u
bin=$1
. "$(dirname "$0")/e2e_support.sh"
require_tools xvfb-run xdotool cmp
private_folders "$tmp"

mkdir -p "$tmp/data/kastrell" "$tmp/files/sub"
# "a.ctl" comes before the shipped libraries: the first library is shown.
printf '#TITLE=Demo\r\n#SORT=y\r\n\r\n#T=alpha\r\n<p>^!</p>\r\n#' >"$tmp/want.ctl"
printf 'hello\n' >"$tmp/files/open-me.c"
printf '<p>x</p>hello\n' >"$tmp/want.c"
: >"$tmp/files/other.c"

for attempt in 1 2 3; do
  printf 'hello\n' >"$tmp/files/open-me.c"
  printf '#TITLE=Demo\r\n#T=beta\r\nB\r\n#T=alpha\r\n<p>^!</p>\r\n#' >"$tmp/data/kastrell/a.ctl"
  xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
    . "$3/e2e_support.sh"
    wait_for_display
    start_editor "$2/stderr" "$1" -d "$2/files" || exit 1
    # The file list has the focus, its first file is open-me.c.
    xdotool key --delay 150 Home Return
    wait_for_title "open-me.c" || { stop_editor; exit 1; }
    # Cliptext Window: the item list gets the focus; the first item is alpha.
    xdotool key --delay 200 alt+v c
    sleep 0.5
    xdotool key --delay 150 Home Return
    xdotool type --delay 80 "x"
    xdotool key --delay 150 ctrl+s
    wait_for_file "$2/files/open-me.c" "$2/want.c" || echo "the document was not saved as wanted" >&2
    # Back to the list (hide, show), the last item, Delete, Yes.
    xdotool key --delay 200 alt+v c alt+v c
    sleep 0.5
    xdotool key --delay 200 End Delete
    sleep 0.8
    xdotool key --delay 200 y
    sleep 0.5
    if [ -n "$4" ]; then import -window root "$4"; fi
    xdotool key --delay 150 ctrl+q
    for i in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    stop_editor
  ' _ "$bin" "$tmp" "$(dirname "$0")" "${SHOT:-}" >"$tmp/xvfb.log" 2>&1
  grep -q "no window" "$tmp/xvfb.log" || break
done

check "a file opened from the directory page took the inserted item" cmp -s "$tmp/files/open-me.c" "$tmp/want.c"
check "the library written at exit lacks the removed item" cmp -s "$tmp/data/kastrell/a.ctl" "$tmp/want.ctl"
if [ "$failures" -gt 0 ]; then
  echo "  document: $(od -An -c "$tmp/files/open-me.c" | tr -s ' \n' ' ')"
  echo "  library:  $(od -An -c "$tmp/data/kastrell/a.ctl" | tr -s ' \n' ' ')"
  grep -v XDG_RUNTIME "$tmp/xvfb.log" "$tmp/stderr" 2>/dev/null | head -8
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
