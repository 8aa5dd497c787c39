#!/usr/bin/env bash
# Caret navigation figures: Ctrl+End and Ctrl+Home (each with its frame) in the
# generated 200 MB source file with word wrap on, without and with every fold
# collapsed, and the bracket jump across 100,000 lines of C.
#   bench/navigation_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-nav-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_source_file" "$work/src.c" "$mb"
export KASTRELL_ACP=1252
"$build/bench/navigation_bench" "$work/src.c"
"$build/bench/navigation_bench"
