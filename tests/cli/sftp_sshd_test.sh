#!/usr/bin/env bash
# kastrell-cli sftp against OpenSSH's sshd on loopback (re-keying every MiB):
# files of several sizes up and down, compared byte for byte; a listing with
# a link to a folder; a sparse 5 GiB file's whole size; a missing file
# failing with the server's status and leaving LOCAL alone.
set -u
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/sshd_support.sh"
. "$here/check_support.sh"
ssh-keygen -q -t ed25519 -N '' -f "$dir/ed25519" -C "" || exit 1
port="$(free_port)"
start_sshd stock "$port" "HostKey $dir/ed25519" "RekeyLimit 1M"
url="sftp://$user@127.0.0.1:$port"
sftp() { "$cli" sftp "$@" --wait 20 --accept-new-host-key 2> "$dir/sftp.err"; }

for size in 0 1 32768 20000001; do
  head -c "$size" /dev/urandom > "$dir/up.bin"
  sftp put "$dir/up.bin" "$url/~/f$size.bin"
  check "put of $size bytes arrives whole" ok "$(cmp -s "$dir/up.bin" "$dir/home/f$size.bin" && echo ok || cat "$dir/sftp.err")"
  sftp get "$url/~/f$size.bin" "$dir/down.bin"
  check "get of $size bytes comes back whole" ok "$(cmp -s "$dir/up.bin" "$dir/down.bin" && echo ok || cat "$dir/sftp.err")"
done

mkdir "$dir/home/folder" && ln -s folder "$dir/home/to-folder" && truncate -s 5G "$dir/home/sparse"
chown -h "$user" "$dir/home/folder" "$dir/home/to-folder" "$dir/home/sparse"
listing="$(sftp ls "$url/~/")"
check "the listing names the link to a folder as a folder" true \
  "$(grep '"name":"to-folder"' <<< "$listing" | python3 -c 'import json,sys; print(str(json.loads(sys.stdin.read())["dir"]).lower())')"
check "a 5 GiB file keeps its size" 5368709120 "$(sftp ls --file "$url/~/sparse" | field size)"

echo keep > "$dir/local.txt"
sftp get "$url/~/missing.txt" "$dir/local.txt"
check "a missing file fails with exit status 1" 1 "$?"
check "the failure names the server's status" 1 "$(grep -c NO_SUCH_FILE "$dir/sftp.err")"
check "LOCAL is left alone" keep "$(cat "$dir/local.txt")"
exit $fail
