#!/bin/bash
# The real editor under a virtual X server with a window manager (openbox),
# driven by real X events as a new user meets it:
# - a file changed outside while the document has unsaved changes: Enter at
#   the question keeps the text; Yes reloads, and Ctrl+Z gives the typed
#   text back;
# - Ctrl+Num - (collapse) and the other keypad keys never run the command of
#   their main-keyboard twin (Ctrl+- duplicates a character);
# - Ctrl+W selects the word at the caret;
# - a keyboard column block (Alt+C, Shift+arrows) is what Copy takes;
# - a new document saved as a shell script is UTF-8 with LF and runs;
# - a pure ASCII file that gets "é" is saved as UTF-8.
# Each step waits for what the program did (a title, a file, a dialog).
# usage: newuser_e2e_test.sh KASTRELL_BINARY [SCREENSHOT.png]
set -u
bin=$1
shot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools xvfb-run xdotool xclip xprop display cmp

printf 'int main(void) {\n  return 0;\n}\n' >"$tmp/reload.c"
printf 'int size = 1;\nint other;\n' >"$tmp/keys.c"
printf 'abcdef\nabcdef\nabcdef\n' >"$tmp/block.txt"
printf 'plain ascii\n' >"$tmp/ascii.txt"
private_folders "$tmp"
xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 tmp=$2 shot=$3
  . "$4/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  # A second window that takes the focus, as another program would.
  display -size 200x100 -title other xc:white & other_pid=$!
  other=$(xdotool search --sync --onlyvisible --name "^other$" | head -1)

  # ---- 1. Reload of a modified document after an outside change.
  start_editor "$tmp/stderr-reload" "$bin" "$tmp/reload.c" || exit 1
  xdotool windowactivate --sync "$win"
  xdotool type --delay 40 "typed "
  wait_for_title "reload\.c \*"
  printf "changed outside\n" >"$tmp/reload.c"
  touch -d "2001-01-01 00:00:01" "$tmp/reload.c"
  activate "$other" && activate "$win"
  if box=$(wait_for_dialog "^Kastrell$"); then
    echo asked >"$tmp/reload-asked-1"
    xdotool windowactivate --sync "$box" key Return   # the default button keeps the text
  fi
  sleep 0.5
  xdotool getwindowname "$win" >"$tmp/reload-title-1"
  # Activated again without a new change: no second question.
  activate "$other" && activate "$win"
  sleep 1
  wait_for_dialog "^Kastrell$" 1 >/dev/null && echo asked >"$tmp/reload-asked-twice"
  # Changed again: asked again; Yes reloads, Ctrl+Z brings the typed text back.
  printf "changed again\n" >"$tmp/reload.c"
  touch -d "2002-02-02 00:00:02" "$tmp/reload.c"
  activate "$other" && activate "$win"
  if box=$(wait_for_dialog "^Kastrell$"); then
    xdotool windowactivate --sync "$box" key alt+y
  fi
  wait_for_title "^reload\.c – " && xdotool getwindowname "$win" >"$tmp/reload-title-2"
  xdotool key --delay 60 ctrl+z
  wait_for_title "reload\.c \*"
  xdotool key --delay 60 ctrl+s
  printf "typed int main(void) {\n  return 0;\n}\n" >"$tmp/reload.want"
  wait_for_file "$tmp/reload.c" "$tmp/reload.want"
  stop_editor

  # ---- 2 and 3. Keypad keys and Ctrl+W.
  start_editor "$tmp/stderr-keys" "$bin" "$tmp/keys.c" || exit 1
  xdotool windowactivate --sync "$win"
  # On the second line, where Ctrl+- would copy the character above.
  xdotool key --delay 80 Down Right ctrl+KP_Subtract ctrl+KP_Add ctrl+KP_Multiply ctrl+KP_Divide ctrl+KP_5 alt+KP_Subtract
  sleep 0.5
  xdotool getwindowname "$win" >"$tmp/keys-title"
  # Ctrl+- on the main keyboard still runs its own command (a changed text).
  xdotool key --delay 80 ctrl+minus
  wait_for_title "keys\.c \*" 5 && echo changed >"$tmp/keys-minus"
  xdotool key --delay 80 ctrl+z
  wait_for_title "^keys\.c – "
  # Ctrl+W selects the word under the caret; typing replaces it.
  xdotool key --delay 80 Home Right Right Right Right ctrl+w
  xdotool type --delay 60 "renamed"
  xdotool key --delay 80 ctrl+s
  printf "int size = 1;\nint renamed;\n" >"$tmp/keys.want"
  wait_for_file "$tmp/keys.c" "$tmp/keys.want"
  stop_editor

  # ---- 4. A keyboard column block is what Copy takes.
  start_editor "$tmp/stderr-block" "$bin" "$tmp/block.txt" || exit 1
  xdotool windowactivate --sync "$win"
  xdotool key --delay 80 Right alt+c shift+Right shift+Right shift+Right shift+Down
  sleep 0.3
  [ -n "$shot" ] && import -window root "$shot"
  xdotool key --delay 80 ctrl+c
  for i in $(seq 1 50); do
    xclip -o -selection clipboard >"$tmp/block-copied" 2>/dev/null && [ -s "$tmp/block-copied" ] && break
    sleep 0.1
  done
  stop_editor

  # ---- 6. A new document saved as a shell script, and é typed into ASCII.
  start_editor "$tmp/stderr-new" "$bin" "$tmp/ascii.txt" || exit 1
  xdotool windowactivate --sync "$win"
  xdotool key --delay 80 ctrl+End
  xdotool type --delay 60 "café"
  xdotool key --delay 80 ctrl+s
  printf "plain ascii\ncafé" >"$tmp/ascii.want"
  wait_for_file "$tmp/ascii.txt" "$tmp/ascii.want"
  xdotool key --delay 80 ctrl+n
  wait_for_title "^[^–]* – Kastrell 3$"
  xdotool type --delay 40 "#!/bin/sh"
  xdotool key --delay 40 Return
  xdotool type --delay 40 "echo hello from a script"
  xdotool key --delay 40 Return ctrl+s
  if dialog=$(wait_for_dialog "^Save As$"); then
    sleep 0.5
    xdotool type --delay 40 "$tmp/new.sh"
    xdotool key --delay 80 Return
  fi
  for i in $(seq 1 100); do [ -s "$tmp/new.sh" ] && break; sleep 0.1; done
  stop_editor
  kill $other_pid 2>/dev/null
' _ "$bin" "$tmp" "$shot" "$here" >"$tmp/xvfb" 2>&1

check "reload: a modified document is asked" [ -f "$tmp/reload-asked-1" ]
check "reload: Enter keeps the typed text" grep -q "reload.c \*" "$tmp/reload-title-1"
check "reload: no question again without a new change" [ ! -f "$tmp/reload-asked-twice" ]
check "reload: Yes reloads unmodified" grep -qv "reload.c \*" "$tmp/reload-title-2"
check "reload: Ctrl+Z gives the typed text back" cmp -s "$tmp/reload.c" "$tmp/reload.want"
check "keypad keys change nothing" grep -qv "keys.c \*" "$tmp/keys-title"
check "Ctrl+- still runs its own command" [ -f "$tmp/keys-minus" ]
check "Ctrl+W selects the word" cmp -s "$tmp/keys.c" "$tmp/keys.want"
check "the column block shown is the block copied" [ "$(cat "$tmp/block-copied" 2>/dev/null)" = $'bcd\nbcd' ]
check "an ASCII file that gets é is saved as UTF-8" cmp -s "$tmp/ascii.txt" "$tmp/ascii.want"
plain_unix_text() { head -c 10 "$1" 2>/dev/null | cmp -s - <(printf '#!/bin/sh\n') && ! grep -q $'\r' "$1"; }
check "a new document is UTF-8 with LF, without a signature" plain_unix_text "$tmp/new.sh"
check "the new shell script runs" [ "$(sh "$tmp/new.sh" 2>/dev/null)" = "hello from a script" ]
if [ "$failures" -ne 0 ]; then
  cat "$tmp/xvfb" "$tmp"/stderr-* 2>/dev/null | grep -v XDG_RUNTIME | head -30
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
