#!/bin/bash
# Remote documents in the real editor under a virtual X server with a window
# manager: ftp2_u.ini names an SFTP account (sshd on loopback) and an FTP
# account (vsftpd on loopback), both without a stored login. The editor opens
# "ftp(N):/path" from its command line, the login and the password are typed
# into the prompts (and the new host key trusted), a letter is typed and
# Ctrl+S saves; the file on the server then holds the edited text.
# Needs root (throw-away users for the servers); skipped otherwise.
# usage: remote_e2e_test.sh KASTRELL_BINARY
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
. "$here/../cli/sshd_support.sh"
. "$here/../remote/vsftpd_support.sh"
. "$here/e2e_support.sh"
trap 'vsftpd_stop; cleanup' EXIT
ssh-keygen -q -t ed25519 -N '' -f "$dir/ed25519" -C "" || exit 1
ssh_port="$(free_port)"
start_sshd stock "$ssh_port" "HostKey $dir/ed25519" "RekeyLimit 1M"
mkdir -p "$dir/ftp"
vsftpd_start "$dir/ftp"
case $? in 0) ;; 77) exit 77 ;; *) exit 1 ;; esac
private_folders "$dir"

printf 'first line\nsecond line\n' >"$dir/home/doc.txt"
chown "$user" "$dir/home/doc.txt"
printf 'ftp line\r\n' >"$VSFTPD_HOME/doc.txt"
chown "$VSFTPD_USER" "$VSFTPD_HOME/doc.txt"
printf 'Xfirst line\nsecond line\n' >"$dir/sftp.want"
printf 'Xftp line\r\n' >"$dir/ftp.want"

# The accounts as the editor keeps them: UTF-16 with a BOM and CR LF lines.
mkdir -p "$XDG_CONFIG_HOME/kastrell"
{
  printf '[FTP]\r\nCount=2\r\nIndex=0\r\n'
  printf '[FTP\\0]\r\nDescription=ssh\r\nServer=127.0.0.1\r\nPort=%s\r\nsftp=1\r\nutf8=1\r\n' "$ssh_port"
  printf '[FTP\\1]\r\nDescription=ftp\r\nServer=127.0.0.1\r\nPort=%s\r\nPassive=1\r\nAscii=0\r\n' "$VSFTPD_PORT"
} | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$XDG_CONFIG_HOME/kastrell/ftp2_u.ini"
# The cases, one a line: kind, account, remote path, login, password.
printf 'sftp 0 %s %s %s\nftp 1 %s %s %s\n' "$dir/home/doc.txt" "$user" "$password" \
  "$VSFTPD_HOME/doc.txt" "$VSFTPD_USER" "$VSFTPD_PASSWORD" >"$dir/cases"

xvfb-run -n "$(free_display)" -s "-screen 0 1024x700x24 -noreset" bash -c '
  bin=$1 dir=$2 here=$3
  . "$here/e2e_support.sh"
  wait_for_display
  start_window_manager || exit 1
  # type_into TITLE TEXT: the dialog titled TITLE, once shown, gets TEXT and Enter.
  type_into() {
    local d
    d=$(wait_for_dialog "$1" 60) || { echo "no dialog $1" >&2; return 1; }
    activate "$d" || return 1
    xdotool type --delay 40 "$2"
    xdotool key Return
  }
  while read -r kind number path login password <&3; do
    start_editor "$dir/stderr.$kind" "$bin" "ftp($number):$path" || exit 1
    type_into "^(用户名|User Name)$" "$login" || continue
    type_into "^(密码|Password)$" "$password" || continue
    if [ "$kind" = sftp ]; then
      d=$(wait_for_dialog "^Kastrell$" 60) || { echo "no host key question" >&2; continue; }
      [ -n "${SHOT_DIR:-}" ] && import -window root "$SHOT_DIR/remote-hostkey.png"
      activate "$d" && xdotool key Return
    fi
    wait_for_title "doc\.txt" 60 || continue
    activate "$win"
    xdotool key --delay 80 ctrl+Home X ctrl+s
    wait_for_file "$path" "$dir/$kind.want" 30 && echo "$kind" >>"$dir/saved"
    [ -n "${SHOT_DIR:-}" ] && import -window root "$SHOT_DIR/remote-$kind.png"
    stop_editor
  done 3<"$dir/cases"
' _ "$bin" "$dir" "$here" >"$dir/xvfb" 2>&1

check "the SFTP document is saved on the server with the typed text" grep -qx sftp "$dir/saved"
check "the FTP document is saved on the server with the typed text" grep -qx ftp "$dir/saved"
if [ "$failures" -ne 0 ]; then
  cat "$dir/xvfb" "$dir"/stderr.* 2>/dev/null | grep -v XDG_RUNTIME | head -30
fi
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
