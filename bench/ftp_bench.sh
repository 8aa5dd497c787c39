#!/usr/bin/env bash
# FTP throughput against curl in the same run, with vsftpd on loopback and a
# throw-away user (needs root): download and upload of a 200 MB file by
# kastrell-cli ftp and by curl, best of three each (wall, CPU, peak memory),
# and the ratio of throughputs (goal: at least 0.90 of curl). Then the parse
# of a 100,000-line vsftpd-style listing by kastrell-cli listing.
#   bench/ftp_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
src="$(cd "$(dirname "$0")/.." && pwd)"
cli="$(cd "$build" && pwd)/bin/kastrell-cli"
. "$src/bench/timing.sh"
. "$src/tests/remote/vsftpd_support.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-ftp-XXXXXX")"
chmod 755 "$work"
trap 'vsftpd_stop; rm -rf "$work"' EXIT
vsftpd_start "$work" || exit $?
home="$VSFTPD_HOME"
head -c "$((mb * 1024 * 1024))" /dev/urandom > "$home/big.bin"
chown "$VSFTPD_USER" "$home/big.bin"
export KASTRELL_PASSWORD="$VSFTPD_PASSWORD" KASTRELL_ACP=1252
# Both clients address the file relative to the login folder.
url="ftp://$VSFTPD_USER@127.0.0.1:$VSFTPD_PORT/~"
peer_url="ftp://127.0.0.1:$VSFTPD_PORT"
curl_auth=(--user "$VSFTPD_USER:$VSFTPD_PASSWORD" --silent --show-error)
machine

report() {  # label ours peer
  local ours="$1" peer="$2" ow pw
  ow="$(cut -d' ' -f1 <<<"$ours")"; pw="$(cut -d' ' -f1 <<<"$peer")"
  echo "$label kastrell: wall ${ow}s cpu $(cut -d' ' -f2 <<<"$ours")s peak $(cut -d' ' -f3 <<<"$ours")MB"
  echo "$label curl:     wall ${pw}s cpu $(cut -d' ' -f2 <<<"$peer")s peak $(cut -d' ' -f3 <<<"$peer")MB"
  echo "$label throughput ratio (kastrell / curl): $(ratio "$pw" "$ow")"
}

label="download ${mb} MB:"
ours="$(best "$cli" ftp get "$url/big.bin" "$work/ours.bin")"
peer="$(best curl "${curl_auth[@]}" -o "$work/peer.bin" "$peer_url/big.bin")"
cmp -s "$home/big.bin" "$work/ours.bin" || { echo "download differs"; exit 1; }
cmp -s "$home/big.bin" "$work/peer.bin" || { echo "curl download differs"; exit 1; }
report "$ours" "$peer"

label="upload ${mb} MB:"
ours="$(best "$cli" ftp put "$work/ours.bin" "$url/up-ours.bin")"
peer="$(best curl "${curl_auth[@]}" -T "$work/peer.bin" "$peer_url/up-peer.bin")"
cmp -s "$home/big.bin" "$home/up-ours.bin" || { echo "upload differs"; exit 1; }
cmp -s "$home/big.bin" "$home/up-peer.bin" || { echo "curl upload differs"; exit 1; }
report "$ours" "$peer"

python3 - "$work/listing.txt" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as f:
    for i in range(100000):
        f.write("-rw-r--r--    1 1000     1000     %10d Jan %2d 12:%02d file-%06d.txt\r\n" % (i * 37, i % 28 + 1, i % 60, i))
PY
t="$(best "$cli" listing --dialect 1 "$work/listing.txt")"
echo "parse of a 100,000-line listing: wall $(cut -d' ' -f1 <<<"$t")s cpu $(cut -d' ' -f2 <<<"$t")s peak $(cut -d' ' -f3 <<<"$t")MB"
