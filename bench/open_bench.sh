#!/usr/bin/env bash
# Opening the generated 200 MB source file in the editor (offscreen) until the
# first screen of it is painted, against kastrell-cli info on the same file in
# the same run. Best of three, wall clock and CPU. Goal: at most 1.5x info.
#   bench/open_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-open-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_source_file" "$work/src.c" "$mb"
. "$(dirname "$0")/timing.sh"
export XDG_CONFIG_HOME="$work/config" KASTRELL_ACP=1252 QT_QPA_PLATFORM=offscreen
"$build/bin/kastrell-cli" info "$work/src.c" >/dev/null  # warm the page cache
read -r iwall icpu _ <<<"$(best "$build/bin/kastrell-cli" info "$work/src.c")"
read -r ewall ecpu emem _ <<<"$(best env KASTRELL_EXIT_AFTER_FIRST_PAINT=1 "$build/bin/kastrell" "$work/src.c")"
echo "open to first paint: $ewall s (cpu $ecpu s, peak $emem MB); kastrell-cli info $iwall s (cpu $icpu s):" \
  "$(ratio "$ewall" "$iwall")x wall ($(ratio "$ecpu" "$icpu")x cpu)"
