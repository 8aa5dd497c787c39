#!/usr/bin/env bash
# kastrell-cli ssh probe against misbehaving servers on loopback
# (tests/remote/ssh_server.py): hand-made identification and packets
# (stall, DISCONNECT, IGNORE floods, bad lengths, long preambles, nothing in
# common) and a bent paramiko server (keyboard-interactive with 0, 1, 2 and
# 17 prompts, f of 0, 1 and p - 1, a 4096-bit and a 1024-bit group, a bad
# MAC, re-keying while data flows, a small window and maximum packet, a
# global request). Each must end with the
# right message, quickly, or succeed. Skipped (77) without python3-paramiko.
set -u
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
server="$here/../remote/ssh_server.py"
/usr/bin/python3 -c 'import paramiko' 2>/dev/null || { echo "skipped: python3-paramiko is not installed"; exit 77; }
dir="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
ssh-keygen -q -t ed25519 -N '' -f "$dir/hostkey" -C "" || exit 1
export KASTRELL_ACP=1252 LANG=C.UTF-8 XDG_CONFIG_HOME="$dir/config" KASTRELL_PASSWORD="pw-$RANDOM"
. "$here/check_support.sh"

# run MODE [probe options]: starts the server, probes it; sets out, err, server_err.
run() {
  local mode="$1"; shift
  rm -f "$dir/port"
  /usr/bin/python3 "$server" "$mode" "$dir/hostkey" "$KASTRELL_PASSWORD" > "$dir/port" 2> "$dir/server.err" &
  pid=$!
  for _ in $(seq 1 500); do [ -s "$dir/port" ] && break; sleep 0.01; done
  out="$("$cli" ssh probe --accept-new-host-key "$@" "sftp://tester@127.0.0.1:$(cat "$dir/port")" 2> "$dir/probe.err")"
  status=$?
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
  err="$(cat "$dir/probe.err")"
  server_err="$(cat "$dir/server.err")"
}
# fails MODE TEXT [options]: the probe fails and its message holds TEXT.
fails() {
  local mode="$1" text="$2"; shift 2
  run "$mode" "$@"
  check "$mode fails" "1 1" "$status $(grep -c -- "$text" <<< "$err")"
}

start=$SECONDS
fails stall "连接超时" --wait 1
check "a stalled server is given up after the wait" yes "$( [ $((SECONDS - start)) -lt 10 ] && echo yes)"
fails disconnect "go away"
fails ignore10 "无法接受一套密钥交换算法"
fails ignore11 "过多的空消息"
fails length0 "无效的封包大小"
fails oversize "无效的封包大小"
fails unaligned "无效的封包大小"
fails preamble50 "无法接受一套密钥交换算法"
fails preamble51 "SSH 2 标识"
fails longline "SSH 2 标识"
fails version1 "SSH 2 标识"
fails nomac "无法接受 MAC 算法"
fails nocompression "无法接受压缩算法"
fails nohostkey "无法接受一套签名算法"

for n in 0 1 2; do
  run "kbd$n"
  check "keyboard-interactive with $n prompts" "0 keyboard-interactive 3" "$status $(field auth <<< "$out") $(field sftp_version <<< "$out")"
done
run kbd1
check "one prompt gets the password" 1 "$(grep -c '^responses 1 password$' <<< "$server_err")"
run kbd2
check "two prompts: the password, then an empty answer" 1 "$(grep -c "^responses 2 password,''$" <<< "$server_err")"
run kbd17
check "17 prompts end the attempt; the password method follows" "0 password" "$status $(field auth <<< "$out")"

for m in f0 f1 fpm1; do fails "$m" "无法创建 K 值"; done
run gex4096
check "a 4096-bit group is accepted" "0 diffie-hellman-group-exchange-sha256" "$status $(field kex <<< "$out")"
fails gex1024 "未从服务器接收到密钥交换组封包"
fails badmac "无效的消息验证码"
check "the password is in no message" 0 "$(grep -c -- "$KASTRELL_PASSWORD" <<< "$err")"
run rekey --traffic 512
check "re-keying while data flows" "0 13" "$status $(field traffic_replies <<< "$out")"
check "the server re-keyed" yes "$( [ "$(field key_exchanges <<< "$out")" -gt 2 ] 2>/dev/null && echo yes)"
run smallwindow --traffic 256
check "a 1 KiB maximum packet and a 16 KiB window" "0 7" "$status $(field traffic_replies <<< "$out")"
run global
check "a global request is refused and the session goes on" "0 1" "$status $(grep -c 'answered failure' <<< "$server_err")"
exit $fail
