#!/usr/bin/env bash
# kastrell-cli ssh probe against OpenSSH's sshd on loopback, run as root from
# a temporary folder (config, host keys, pid file) with a throw-away user:
# the stock configuration, legacy-only servers (group1 + ssh-dss + 3des-cbc +
# hmac-sha1; group-exchange-sha1 + ssh-rsa), the group exchange with
# AES-CTR and SHA-2 MACs, keyboard-interactive through PAM, re-keying under RekeyLimit 64K while data flows,
# and the known hosts (new key, unchanged key silent, changed key refused,
# two ports, an algorithm change). Skipped (77) unless root with sshd.
set -u
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/sshd_support.sh"

for t in ed25519 rsa dsa; do ssh-keygen -q -t "$t" -N '' -f "$dir/$t" -C "" || exit 1; done
ssh-keygen -q -t ed25519 -N '' -f "$dir/ed25519-other" -C "" || exit 1

. "$here/check_support.sh"
stop_last_sshd() { kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null; unset 'pids[-1]'; }
probe() {  # PORT [options]: the JSON line, or nothing; stderr to $dir/probe.err
  local port="$1"; shift
  "$cli" ssh probe --wait 20 "$@" "sftp://$user@127.0.0.1:$port" 2> "$dir/probe.err"
}
# The per-user values file as text (the editor may write it as UTF-16).
ini() {
  python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); print(b.decode("utf-16") if b[:2] in (b"\xff\xfe", b"\xfe\xff") else b.decode("utf-8", "replace"))' \
    "$dir/config/kastrell/registry_u.ini" | tr -d '\r'
}
md5_of() { ssh-keygen -l -E md5 -f "$1" | awk '{sub("MD5:","",$2); print $2}'; }
sha_of() { ssh-keygen -l -E sha256 -f "$1" | awk '{print $2}'; }

# The stock configuration.
p1="$(free_port)"
start_sshd stock "$p1" "HostKey $dir/ed25519" "HostKey $dir/rsa"
out="$(probe "$p1")"
check "a new host key is refused without --accept-new-host-key" "" "$out"
check "the refusal shows the new-host question" 1 "$(grep -c 'SHA256:' "$dir/probe.err")"
out="$(probe "$p1" --accept-new-host-key)"
check "stock: key exchange" curve25519-sha256 "$(field kex <<< "$out")"
check "stock: host key" ssh-ed25519 "$(field hostkey <<< "$out")"
check "stock: ciphers" "aes128-gcm@openssh.com,aes128-gcm@openssh.com" "$(field cipher <<< "$out")"
check "stock: no MAC under AES-GCM" "," "$(field mac <<< "$out")"
check "stock: password login (no PAM, so no keyboard-interactive)" password "$(field auth <<< "$out")"
check "stock: sftp version" 3 "$(field sftp_version <<< "$out")"
check "MD5 fingerprint as ssh-keygen -E md5" "ssh-ed25519 256 $(md5_of "$dir/ed25519.pub")" "$(field fingerprint <<< "$out")"
check "SHA256 fingerprint as ssh-keygen -E sha256" "$(sha_of "$dir/ed25519.pub")" "$(field sha256 <<< "$out")"
check "the known host is stored under host:port" 2 "$(ini | grep -c "^127.0.0.1:$p1")"
out="$(probe "$p1")"
check "an unchanged key is trusted silently" "3 " "$(field sftp_version <<< "$out") $(cat "$dir/probe.err")"
stored="$(ini | grep "^127.0.0.1:$p1=")"
check "the stored record is there" yes "$([ -n "$stored" ] && echo yes)"

# A wrong password fails with the login message, the key still trusted.
out="$(KASTRELL_PASSWORD=wrong probe "$p1")"
check "a wrong password fails" "" "$out"
check "the password is in no message" 0 "$(grep -c -- "$password" "$dir/probe.err")"

# Re-keying while data flows both ways.
stop_last_sshd
start_sshd rekey "$p1" "HostKey $dir/ed25519" "RekeyLimit 64K"
out="$(probe "$p1" --traffic 1024)"
check "RekeyLimit 64K: the exchange completes" 26 "$(field traffic_replies <<< "$out")"
check "RekeyLimit 64K: the server re-keyed" yes "$( [ "$(field key_exchanges <<< "$out")" -gt 3 ] 2>/dev/null && echo yes)"

# A changed key on the same port is refused, even with --accept-new-host-key.
stop_last_sshd
start_sshd changed "$p1" "HostKey $dir/ed25519-other"
out="$(probe "$p1" --accept-new-host-key)"
check "a changed key is refused" "" "$out"
check "the mismatch question was asked" 1 "$(grep -c "$(md5_of "$dir/ed25519-other.pub")" "$dir/probe.err")"
check "the stored key is kept" "$stored" "$(ini | grep "^127.0.0.1:$p1=")"
stop_last_sshd

# Legacy only: group1, ssh-dss, 3des-cbc, hmac-sha1; on a second port, which
# does not collide with the first.
p2="$(free_port)"
start_sshd legacy1 "$p2" "HostKey $dir/dsa" "KexAlgorithms diffie-hellman-group1-sha1" \
  "HostKeyAlgorithms ssh-dss" "Ciphers 3des-cbc" "MACs hmac-sha1"
out="$(probe "$p2" --accept-new-host-key)"
check "legacy 1: key exchange" diffie-hellman-group1-sha1 "$(field kex <<< "$out")"
check "legacy 1: host key" ssh-dss "$(field hostkey <<< "$out")"
check "legacy 1: ciphers" "3des-cbc,3des-cbc" "$(field cipher <<< "$out")"
check "legacy 1: MACs" "hmac-sha1,hmac-sha1" "$(field mac <<< "$out")"
check "legacy 1: DSS fingerprint" "ssh-dss 1024 $(md5_of "$dir/dsa.pub")" "$(field fingerprint <<< "$out")"
check "a second port asks as a new host, the first stays" "$stored" "$(ini | grep "^127.0.0.1:$p1=")"
stop_last_sshd

# Legacy only: group-exchange-sha1 with ssh-rsa (SHA-1 signatures).
p4="$(free_port)"
legacy2=("HostKey $dir/rsa" "KexAlgorithms diffie-hellman-group-exchange-sha1" "HostKeyAlgorithms ssh-rsa"
  "Ciphers aes256-ctr" "MACs hmac-sha2-512")
start_sshd legacy2 "$p4" "${legacy2[@]}"
out="$(probe "$p4" --accept-new-host-key)"
check "legacy 2: key exchange" diffie-hellman-group-exchange-sha1 "$(field kex <<< "$out")"
check "legacy 2: host key" ssh-rsa "$(field hostkey <<< "$out")"
check "legacy 2: ciphers and MACs" "aes256-ctr,aes256-ctr hmac-sha2-512,hmac-sha2-512" \
  "$(field cipher <<< "$out") $(field mac <<< "$out")"
stop_last_sshd
# The port whose stored key is DSS now offers only RSA: a changed key.
start_sshd legacy2b "$p2" "${legacy2[@]}"
check "a host key of another algorithm is a changed key" "" "$(probe "$p2" --accept-new-host-key)"
stop_last_sshd

# The stored RSA key's algorithm goes first in the proposal: a server that
# also has an ed25519 key is verified with its (stored) RSA key, silently.
p3="$(free_port)"
start_sshd gex "$p3" "HostKey $dir/rsa" "KexAlgorithms diffie-hellman-group-exchange-sha256" \
  "Ciphers aes128-ctr" "MACs hmac-sha2-256"
out="$(probe "$p3" --accept-new-host-key)"
check "gex-sha256: key exchange" diffie-hellman-group-exchange-sha256 "$(field kex <<< "$out")"
check "gex-sha256: rsa-sha2-512 signatures" rsa-sha2-512 "$(field hostkey <<< "$out")"
check "aes128-ctr with hmac-sha2-256" "aes128-ctr,aes128-ctr hmac-sha2-256,hmac-sha2-256" \
  "$(field cipher <<< "$out") $(field mac <<< "$out")"
stop_last_sshd
start_sshd both "$p3" "HostKey $dir/ed25519" "HostKey $dir/rsa" "KexAlgorithms diffie-hellman-group14-sha256"
out="$(probe "$p3")"
check "group14-sha256 with the stored RSA key first, silently" "diffie-hellman-group14-sha256 rsa-sha2-512" \
  "$(field kex <<< "$out") $(field hostkey <<< "$out")"
stop_last_sshd

# Keyboard-interactive: OpenSSH offers it on Linux through PAM only.
p5="$(free_port)"
start_sshd kbdint "$p5" "UsePAM yes" "KbdInteractiveAuthentication yes" "PasswordAuthentication no" \
  "HostKey $dir/ed25519"
out="$(probe "$p5" --accept-new-host-key)"
check "KbdInteractiveAuthentication yes: a keyboard-interactive login" "keyboard-interactive 3" \
  "$(field auth <<< "$out") $(field sftp_version <<< "$out")"
stop_last_sshd
exit $fail
