# Timing helpers shared by the benchmark scripts; source it.

bench_dir="$(dirname "${BASH_SOURCE[0]}")"

# timed_runs ARGS...: times commands back to back and after a pause, with a
# peer in the same run (see bench/timed_runs.py).
timed_runs() { python3 "$bench_dir/timed_runs.py" "$@"; }

# start_display: starts Xvfb on a free display when it is installed (else Qt
# runs offscreen), exports DISPLAY and QT_QPA_PLATFORM and sets platform (for
# the report) and xvfb_pid (for the caller's cleanup: stop_display).
xvfb_pid=""
start_display() {
  if command -v Xvfb > /dev/null; then
    local display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    platform="Xvfb ($display)"
  else
    export QT_QPA_PLATFORM=offscreen
    platform="offscreen (no display server: the first frame is only painted)"
  fi
}
stop_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }

# best CMD...: runs CMD three times and prints "wall cpu peakMB" of the
# fastest run (cpu = user + system seconds, peak = resident memory), then the
# wall time of the first run (which may pay for compacting memory into huge
# pages).
best() { best_after true "$@"; }

# best_after SETUP CMD...: the same, running the command SETUP (untimed)
# before each run, e.g. to give an in-place command a fresh copy.
best_after() {
  local setup="$1" bw=999999 bc=0 bm=0 first="" t w u s m
  shift
  for _ in 1 2 3; do
    eval "$setup"
    t="$( { /usr/bin/time -f '%e %U %S %M' "$@" > /dev/null; } 2>&1 >/dev/null | tail -1)"
    read -r w u s m <<<"$t"
    [ -z "$first" ] && first="$w"
    if awk -v a="$w" -v b="$bw" 'BEGIN{exit !(a < b)}'; then
      bw="$w"
      bc="$(awk -v u="$u" -v s="$s" 'BEGIN{printf "%.2f", u + s}')"
      bm="$(awk -v m="$m" 'BEGIN{printf "%.0f", m / 1024}')"
    fi
  done
  echo "$bw $bc $bm $first"
}

# machine: what the figures were measured on, and how busy it was.
machine() { echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

# peak CMD...: the peak resident memory of one run, in MB.
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1 / 1024}'; }

minus() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a - b}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }

# hugepages CMD...: runs CMD once (output discarded) and samples its
# /proc/PID/smaps_rollup while it runs; prints "hugeMB rssMB" at the sample
# with the most resident memory, so a reader sees whether the kernel granted
# transparent huge pages where the process peaked.
hugepages() {
  "$@" > /dev/null 2>&1 &
  local pid=$! best_rss=0 best_huge=0 rss huge
  while kill -0 "$pid" 2>/dev/null; do
    read -r rss huge <<<"$(awk '/^Rss:/{r=$2} /^AnonHugePages:/{h=$2} END{print r+0, h+0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0 0)"
    if [ "${rss:-0}" -gt "$best_rss" ]; then best_rss=$rss; best_huge=$huge; fi
    sleep 0.01
  done
  wait "$pid" || true
  echo "$((best_huge / 1024)) $((best_rss / 1024))"
}
