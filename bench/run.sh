#!/usr/bin/env bash
# Runs every benchmark of a Release build: bench/run.sh build/release
set -euo pipefail
build="${1:-build/release}"
for b in "$build"/bench/bench_*; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
if [ -x "$build/bench/typing_latency" ]; then
  echo "== typing latency"
  QT_QPA_PLATFORM=offscreen "$build/bench/typing_latency"
fi
echo "== load"
"$(dirname "$0")/load_bench.sh" "$build"
echo "== highlight"
"$(dirname "$0")/highlight_bench.sh" "$build"
echo "== replace"
"$(dirname "$0")/replace_bench.sh" "$build"
echo "== start-up"
"$(dirname "$0")/startup_bench.sh" "$build"
echo "== user tool output"
"$(dirname "$0")/tool_output_bench.sh" "$build"
echo "== save"
"$(dirname "$0")/save_bench.sh" "$build"
if [ -x "$build/bench/clipboard_bench" ]; then
  echo "== clipboard"
  "$(dirname "$0")/clipboard_bench.sh" "$build"
fi
