#!/usr/bin/env bash
# SFTP throughput against OpenSSH's sftp in the same run, with sshd on
# loopback and a throw-away user (needs root): download and upload of a
# 200 MB file by kastrell-cli sftp (password login) and by `sftp -b` (a key of
# its own), best of three each (wall, CPU, peak memory), and the ratio of
# throughputs (goal: at least 0.80 of sftp both ways).
#   bench/sftp_bench.sh [build/release] [MEGABYTES]
set -euo pipefail
build="${1:-build/release}"
mb="${2:-200}"
src="$(cd "$(dirname "$0")/.." && pwd)"
cli="$(cd "$build" && pwd)/bin/kastrell-cli"
. "$src/bench/timing.sh"
set +e
. "$src/tests/cli/sshd_support.sh"
set -e
ssh-keygen -q -t ed25519 -N '' -f "$dir/hostkey" -C ""
ssh-keygen -q -t ed25519 -N '' -f "$dir/clientkey" -C ""
mkdir -p "$dir/home/.ssh"
cp "$dir/clientkey.pub" "$dir/home/.ssh/authorized_keys"
chown -R "$user" "$dir/home/.ssh"
chmod 700 "$dir/home/.ssh"
port="$(free_port)"
start_sshd bench "$port" "HostKey $dir/hostkey"
head -c "$((mb * 1024 * 1024))" /dev/urandom > "$dir/home/big.bin"
chown "$user" "$dir/home/big.bin"
url="sftp://$user@127.0.0.1:$port/~"
ssh_opts=(-q -i "$dir/clientkey" -P "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
  -o BatchMode=yes)
"$cli" sftp ls --accept-new-host-key --file "$url/big.bin" > /dev/null
machine

report() {  # ours peer
  local ow pw
  ow="$(cut -d' ' -f1 <<<"$1")"; pw="$(cut -d' ' -f1 <<<"$2")"
  echo "$label kastrell: wall ${ow}s cpu $(cut -d' ' -f2 <<<"$1")s peak $(cut -d' ' -f3 <<<"$1")MB"
  echo "$label sftp:     wall ${pw}s cpu $(cut -d' ' -f2 <<<"$2")s peak $(cut -d' ' -f3 <<<"$2")MB"
  echo "$label throughput ratio (kastrell / sftp): $(ratio "$pw" "$ow")"
}

label="download ${mb} MB:"
echo "get big.bin $dir/peer.bin" > "$dir/get.batch"
ours="$(best "$cli" sftp get "$url/big.bin" "$dir/ours.bin")"
peer="$(best sftp "${ssh_opts[@]}" -b "$dir/get.batch" "$user@127.0.0.1")"
cmp -s "$dir/home/big.bin" "$dir/ours.bin" || { echo "download differs"; exit 1; }
cmp -s "$dir/home/big.bin" "$dir/peer.bin" || { echo "sftp download differs"; exit 1; }
report "$ours" "$peer"

label="upload ${mb} MB:"
echo "put $dir/peer.bin up-peer.bin" > "$dir/put.batch"
ours="$(best "$cli" sftp put "$dir/ours.bin" "$url/up-ours.bin")"
peer="$(best sftp "${ssh_opts[@]}" -b "$dir/put.batch" "$user@127.0.0.1")"
cmp -s "$dir/home/big.bin" "$dir/home/up-ours.bin" || { echo "upload differs"; exit 1; }
cmp -s "$dir/home/big.bin" "$dir/home/up-peer.bin" || { echo "sftp upload differs"; exit 1; }
report "$ours" "$peer"
