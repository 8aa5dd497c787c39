# Sourced by the tests that need OpenSSH's sshd on loopback: as root, a
# temporary folder $dir (config, host keys, pid files), a throw-away user
# $user with the password $password and the home $dir/home, removed at exit.
# Skips the test (77) unless root with sshd and useradd.
# start_sshd NAME PORT EXTRA-CONFIG-LINES... starts an sshd on 127.0.0.1:PORT
# with the lines first (the first value of a keyword wins); free_port prints
# a free loopback port.
[ "$(id -u)" = 0 ] || { echo "skipped: sshd needs root"; exit 77; }
[ -x /usr/sbin/sshd ] || { echo "skipped: openssh-server is not installed"; exit 77; }
command -v useradd > /dev/null || { echo "skipped: no useradd"; exit 77; }
dir="$(mktemp -d)"
chmod 755 "$dir"
user="ksshtest$$"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  userdel "$user" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
password="pw$$-$RANDOM-$RANDOM"
useradd -M -d "$dir/home" -s /bin/sh "$user" || exit 1
mkdir -p "$dir/home" /run/sshd
chown "$user" "$dir/home"
echo "$user:$password" | chpasswd || exit 1
export KASTRELL_ACP=1252 LANG=C.UTF-8 XDG_CONFIG_HOME="$dir/config" KASTRELL_PASSWORD="$password"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

start_sshd() {
  local name="$1" port="$2"; shift 2
  {
    printf '%s\n' "$@"
    echo "Port $port"
    echo "ListenAddress 127.0.0.1"
    echo "PidFile $dir/$name.pid"
    echo "UsePAM no"
    echo "PasswordAuthentication yes"
    echo "Subsystem sftp /usr/lib/openssh/sftp-server"
  } > "$dir/$name.conf"
  /usr/sbin/sshd -f "$dir/$name.conf" -D -e > "$dir/$name.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.02
  done
  echo "sshd $name did not start:"; cat "$dir/$name.log"; exit 1
}
