#!/usr/bin/env bash
# Runs the SFTP session and remote document tests (test_remote_sshd) against
# OpenSSH's sshd on loopback, re-keying every MiB, with a throw-away user.
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../cli/sshd_support.sh"
ssh-keygen -q -t ed25519 -N '' -f "$dir/ed25519" -C "" || exit 1
port="$(free_port)"
start_sshd stock "$port" "HostKey $dir/ed25519" "RekeyLimit 1M"
export SFTP_TEST_PORT="$port" SFTP_TEST_USER="$user" SFTP_TEST_HOME="$dir/home" TMPDIR="$dir"
# Each case starts from an empty login folder.
status=0
for case in $("$bin" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}'); do
  find "$dir/home" -mindepth 1 -delete
  "$bin" --gtest_filter="$case" || status=1
done
exit $status
