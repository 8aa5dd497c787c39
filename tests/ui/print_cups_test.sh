#!/bin/bash
# Printing to a real CUPS queue: a private cupsd (never the system's) in a
# folder of its own, on a Unix socket the program finds through CUPS_SERVER,
# with a cups-pdf queue. kastrell -pt QUEUE and -p (the default queue) each
# make a job bearing the file's name; the PDF the program sent is kept
# (PreserveJobFiles) and gives the lines back as text. Without a printer a
# direct print fails with a reason. cups-pdf runs only as root and reads its
# instance file only from /etc/cups; the file is removed afterwards.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools cupsd lpadmin lpstat pdftotext pdfinfo
[ "$(id -u)" = 0 ] || { echo "SKIP: cups-pdf runs only as root"; exit 77; }
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "SKIP: cups-pdf is not installed"; exit 77; }
ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null | head -1)
[ -n "$ppd" ] || { echo "SKIP: no cups-pdf PPD"; exit 77; }
private_folders "$tmp"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$tmp/run" && chmod 700 "$tmp/run"

# CUPS runs its filters as lp: the folders must be reachable.
chmod 755 "$tmp"
c="$tmp/cups"
mkdir -p "$c/root/ppd" "$c/spool/tmp" "$c/cache" "$c/state" "$c/log" "$c/out"
chmod -R 755 "$c"
chmod 1777 "$c/out" "$c/spool/tmp"
queue="kastrell_test_$$"
instance="/etc/cups/cups-pdf-$queue.conf"
socket="$c/cups.sock"
cleanup() {
  [ -n "${cupsd_pid:-}" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -f "$instance"
}
trap 'cleanup; [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"' EXIT

cat > "$c/cupsd.conf" <<CONF
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 100
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$c/cups-files.conf" <<CONF
ServerRoot $c/root
RequestRoot $c/spool
TempDir $c/spool/tmp
CacheDir $c/cache
StateDir $c/state
AccessLog $c/log/access_log
ErrorLog $c/log/error_log
PageLog $c/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
Sandboxing Relaxed
SystemGroup root
User lp
Group lp
CONF
cat > "$instance" <<CONF
Out $c/out
AnonDirName $c/out
Log $c/log
TitlePref 1
Label 0
UserUMask 0000
Grp root
CONF

cupsd -f -c "$c/cupsd.conf" -s "$c/cups-files.conf" > "$c/log/cupsd.out" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$socket"
for _ in $(seq 1 100); do [ -S "$socket" ] && lpstat -r > /dev/null 2>&1 && break; sleep 0.1; done
check "the private cupsd answers" lpstat -r
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" 2> "$c/log/lpadmin" && lpadmin -d "$queue"
check "the cups-pdf queue is made" lpstat -p "$queue"

# page_log lines of completed jobs: "QUEUE JOB USER [date] total N ... NAME ..."
wait_jobs() {
  local want=$1 i
  for i in $(seq 1 300); do
    [ "$(lpstat -W completed -o "$queue" 2>/dev/null | wc -l)" -ge "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

for i in $(seq 1 80); do printf 'cups line %03d\n' "$i"; done > "$tmp/queued.txt"
"$program" -pt "$queue" "" "" "$tmp/queued.txt" 2> "$tmp/err1"
check "-pt QUEUE ends with status 0" test $? = 0
check "the job completes" wait_jobs 1
check "the page log names the job by its file" grep -q "queued.txt" "$c/log/page_log"
check "cups-pdf wrote the job" sh -c "ls '$c/out' | grep -q pdf"
kept=$(ls "$c"/spool/d*-001 2>/dev/null | head -1)
check "the PDF the program sent is kept" test -n "$kept"
if [ -n "$kept" ]; then
  pdftotext -layout "$kept" "$tmp/sent.txt" 2>/dev/null
  check "the sent PDF gives the lines back" grep -q "80 *cups line 080" "$tmp/sent.txt"
  sent=$(pdfinfo "$kept" 2>/dev/null | awk '/^Pages:/ {print $2}')
  check "the page log counts the pages sent ($sent)" grep -q "queued.txt" <(grep " total $sent " "$c/log/page_log")
fi

cp "$tmp/queued.txt" "$tmp/default.txt"
"$program" -p "$tmp/default.txt" 2> "$tmp/err2"
check "-p prints to the default queue" test $? = 0
check "its job completes too" wait_jobs 2
check "and bears its name" grep -q "default.txt" "$c/log/page_log"

"$program" -pt "no_such_queue_$$" "" "" "$tmp/queued.txt" 2> "$tmp/err3"
check "an unknown queue fails" test $? != 0
check "and says so" grep -q "no_such_queue" "$tmp/err3"

# No scheduler at all: no printer.
CUPS_SERVER="$tmp/none.sock" "$program" -p "$tmp/queued.txt" 2> "$tmp/err4"
check "without a printer -p fails" test $? != 0
check "with a reason" test -s "$tmp/err4"

[ "$failures" = 0 ] || { tail -20 "$c/log/error_log" 2>/dev/null; cat "$tmp"/err* 2>/dev/null; }
echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
