#!/usr/bin/env bash
# The SSH packet layer's sealing speed per cipher suite at 16 KiB, beside
# `openssl speed -evp` in the same run (goal: at least 80 % of openssl's
# figure at 16 KiB). For the suites with a separate MAC, openssl's figure is
# the cipher and the HMAC one after the other: 1 / (1/cipher + 1/hmac).
#   bench/ssh_seal_bench.sh [build/release]
set -euo pipefail
build="${1:-build/release}"
bench="$(cd "$build" && pwd)/bench/bench_ssh_seal"
uptime
"$bench" --benchmark_filter='/16384$' --benchmark_min_time=1 --benchmark_format=csv 2> /dev/null |
  awk -F, 'NR > 1 { gsub(/"/, "", $1); printf "%s %.0f\n", $1, $6 / 1e6 }' > "${TMPDIR:-/tmp}/ssh_seal.$$"
speed() {  # ALGORITHM [-hmac DIGEST]: MB/s at 16384 bytes
  openssl speed -seconds 1 -bytes 16384 "$@" 2> /dev/null | awk '/[0-9.]+k$/ { v = $NF } END { sub("k", "", v); printf "%.0f", v * 1000 / 1e6 }'
}
chain() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", 1 / (1 / a + 1 / b) }'; }
gcm128="$(speed -evp aes-128-gcm)"
gcm256="$(speed -evp aes-256-gcm)"
ctr128="$(speed -evp aes-128-ctr)"
ctr256="$(speed -evp aes-256-ctr)"
des3="$(speed -evp des-ede3-cbc)"
h256="$(speed -hmac sha256)"
h512="$(speed -hmac sha512)"
h1="$(speed -hmac sha1)"
printf '%-40s %10s %10s %7s\n' suite "ours MB/s" "openssl" ratio
while read -r name ours; do
  case "$name" in
    *Aes128Gcm*) peer="$gcm128" ;;
    *Aes256Gcm*) peer="$gcm256" ;;
    *Aes128Ctr*) peer="$(chain "$ctr128" "$h256")" ;;
    *Aes256Ctr*) peer="$(chain "$ctr256" "$h512")" ;;
    *3Des*) peer="$(chain "$des3" "$h1")" ;;
  esac
  printf '%-40s %10s %10s %7s\n' "$name" "$ours" "$peer" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')"
done < "${TMPDIR:-/tmp}/ssh_seal.$$"
rm -f "${TMPDIR:-/tmp}/ssh_seal.$$"
uptime
