# Shared by the end-to-end scripts (sourced).

# require_tools TOOL...: skips the test (exit 77) when a tool is missing, and
# makes a temporary folder $tmp removed at exit.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
}

# wait_for_window PID: prints the id of the editor's main window once it is
# shown; kills PID and fails when it has not come within ten seconds.
wait_for_window() {
  local win="" i
  for i in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --name "Kastrell 3" 2>/dev/null | head -1)
    if [ -n "$win" ]; then
      echo "$win"
      return 0
    fi
    sleep 0.1
  done
  echo "no window" >&2
  kill "$1"
  return 1
}
