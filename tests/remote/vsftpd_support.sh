# Sourced by the vsftpd tests and the FTP benchmark: a vsftpd on a free
# loopback port with a throw-away local user, both removed by vsftpd_stop
# (call it from an EXIT trap). Needs root; vsftpd_start returns 77 otherwise.
#   vsftpd_start DIR   sets VSFTPD_PORT, VSFTPD_USER, VSFTPD_PASSWORD, VSFTPD_HOME
vsftpd_pid=""
VSFTPD_USER=""

vsftpd_start() {
  local dir="$1"
  [ "$(id -u)" = 0 ] || { echo "skipped: vsftpd needs root"; return 77; }
  command -v vsftpd > /dev/null || [ -x /usr/sbin/vsftpd ] || { echo "skipped: vsftpd is not installed"; return 77; }
  command -v useradd > /dev/null || { echo "skipped: no useradd"; return 77; }
  VSFTPD_USER="kftp$$"
  VSFTPD_PASSWORD="pw$$-$RANDOM"
  VSFTPD_HOME="$dir/home"
  useradd -M -d "$VSFTPD_HOME" -s /bin/bash "$VSFTPD_USER" || return 1
  mkdir -p "$VSFTPD_HOME" "$dir/empty"
  chown "$VSFTPD_USER" "$VSFTPD_HOME"
  echo "$VSFTPD_USER:$VSFTPD_PASSWORD" | chpasswd || return 1
  VSFTPD_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  local pasv="$(( VSFTPD_PORT + 1 ))"
  cat > "$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$VSFTPD_PORT
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pasv_enable=YES
pasv_min_port=$pasv
pasv_max_port=$(( pasv + 20 ))
port_enable=YES
connect_from_port_20=NO
seccomp_sandbox=NO
secure_chroot_dir=$dir/empty
pam_service_name=vsftpd
xferlog_enable=NO
use_localtime=NO
CONF
  /usr/sbin/vsftpd "$dir/vsftpd.conf" > "$dir/vsftpd.log" 2>&1 &
  vsftpd_pid=$!
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$VSFTPD_PORT") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "vsftpd did not start:"; cat "$dir/vsftpd.log"
  return 1
}

vsftpd_stop() {
  if [ -n "$vsftpd_pid" ]; then kill "$vsftpd_pid" 2>/dev/null; wait "$vsftpd_pid" 2>/dev/null || true; fi
  vsftpd_pid=""
  if [ -n "$VSFTPD_USER" ]; then userdel "$VSFTPD_USER" 2>/dev/null || true; fi
  VSFTPD_USER=""
}
