#!/usr/bin/env bash
# kastrell-cli ftp against vsftpd on loopback with a throw-away user:
# passive and active, a link to a folder, hidden files with --show-hidden
# ("LIST -la"), every byte value both ways. Skipped (77) unless root with
# vsftpd installed.
set -u
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../remote/vsftpd_support.sh"
dir="$(mktemp -d)"
chmod 755 "$dir"
trap 'vsftpd_stop; rm -rf "$dir"' EXIT
vsftpd_start "$dir" || exit $?
export KASTRELL_ACP=1252 LANG=C.UTF-8 KASTRELL_PASSWORD="$VSFTPD_PASSWORD"
fail=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
  else
    echo "ok   $1"
  fi
}
names() { sed -n 's/^{"name":"\([^"]*\)".*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//'; }

home="$VSFTPD_HOME"
mkdir -p "$home/folder"
printf 'hidden\n' > "$home/.hidden"
ln -s folder "$home/to-folder"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 8193)' > "$dir/bytes.bin"
chown -R "$VSFTPD_USER" "$home"
url="ftp://$VSFTPD_USER@127.0.0.1:$VSFTPD_PORT"

check "ls passive" "folder to-folder" "$("$cli" ftp ls "$url/~/" | names)"
check "ls active" "folder to-folder" "$("$cli" ftp ls --active "$url/~/" | names)"
check "the link to a folder lists as a folder" 1 "$("$cli" ftp ls "$url/~/" | grep -c '"name":"to-folder","dir":true,"link":true')"
check "--show-hidden lists with -la" ".hidden folder to-folder" "$("$cli" ftp ls --show-hidden "$url/~/" | names)"
"$cli" ftp put "$dir/bytes.bin" "$url/~/folder/up.bin"
check "put passive: every byte value" same "$(cmp -s "$dir/bytes.bin" "$home/folder/up.bin" && echo same)"
"$cli" ftp put --active "$dir/bytes.bin" "$url$home/up2.bin"
check "put active to an absolute path" same "$(cmp -s "$dir/bytes.bin" "$home/up2.bin" && echo same)"
"$cli" ftp get "$url/~/folder/up.bin" "$dir/got.bin"
check "get passive: every byte value" same "$(cmp -s "$dir/bytes.bin" "$dir/got.bin" && echo same)"
"$cli" ftp get --active "$url/~/to-folder/up.bin" "$dir/got2.bin"
check "get active through the link" same "$(cmp -s "$dir/bytes.bin" "$dir/got2.bin" && echo same)"
check "ls --file of a linked path" 1 "$("$cli" ftp ls --file "$url/~/to-folder/up.bin" | grep -c '"name":"up.bin","dir":false')"
exit $fail
