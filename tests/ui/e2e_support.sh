# Shared by the end-to-end scripts (sourced): skips the test (exit 77) when a
# tool is missing and makes a temporary folder $tmp removed at exit.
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
