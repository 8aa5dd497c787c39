#!/bin/bash
# Printing from the command line into a PDF file: kastrell -pt "" "" OUT.pdf
# FILE, read back with poppler-utils. The pages follow the rows, the header
# and footer show, every line comes back as text with its number, a form
# feed starts a page, and a print that prints nothing fails with a reason.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
require_tools pdfinfo pdftotext pdftoppm iconv
private_folders "$tmp"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$tmp/run" && chmod 700 "$tmp/run"

# The main settings file (UTF-16 LE with BOM, CR LF): a fixed header and
# footer, so that the pages carry no date.
mkdir -p "$XDG_CONFIG_HOME/kastrell"
ini() { { printf '\xff\xfe'; printf '%s\r\n' "$@" | iconv -f UTF-8 -t UTF-16LE; } > "$XDG_CONFIG_HOME/kastrell/kastrell_u.ini"; }
ini '[Printing]' 'Header=&L&f&RHEAD' 'Footer=Page &p of &P'

# 150 lines; line 10 holds a form feed.
for i in $(seq 1 150); do
  if [ "$i" = 10 ]; then printf 'before\fafter ten\n'; else printf 'row %03d text\n' "$i"; fi
done > "$tmp/doc.txt"

"$program" -pt "" "" "$tmp/out.pdf" "$tmp/doc.txt" 2> "$tmp/err"
status=$?
check "the print ends with status 0" test "$status" = 0
check "the PDF is written" test -s "$tmp/out.pdf"
pages=$(pdfinfo "$tmp/out.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
check "the PDF has pages ($pages)" test "${pages:-0}" -ge 3
pdftotext -layout "$tmp/out.pdf" "$tmp/all.txt"
missing=0
for i in $(seq 1 150); do
  [ "$i" = 10 ] && continue
  grep -Eq "^ *$i +row $(printf %03d "$i") text" "$tmp/all.txt" || { missing=$((missing + 1)); echo "missing line $i"; }
done
check "every line comes back with its number" test "$missing" = 0
check "the header names the file" grep -q 'doc.txt.*HEAD' "$tmp/all.txt"
check "the footer counts the pages" grep -q "Page 1 of $pages" "$tmp/all.txt"
check "the last footer" grep -q "Page $pages of $pages" "$tmp/all.txt"
# The form feed: "before" ends page 1, "after ten" opens page 2.
pdftotext -layout -f 1 -l 1 "$tmp/out.pdf" "$tmp/p1.txt"
pdftotext -layout -f 2 -l 2 "$tmp/out.pdf" "$tmp/p2.txt"
check "page 1 ends with the text before the form feed" \
  sh -c "grep -v 'Page 1 of' '$tmp/p1.txt' | grep -v '^[[:space:]]*\$' | tail -1 | grep -q before"
check "page 2 starts with the text after it" \
  sh -c "grep -v 'HEAD' '$tmp/p2.txt' | grep -v '^[[:space:]]*\$' | head -1 | grep -q 'after ten'"
# The job's page renders.
pdftoppm -f 1 -l 1 -r 40 -gray "$tmp/out.pdf" "$tmp/page" 2>/dev/null
ppm=$(ls "$tmp"/page*.pgm 2>/dev/null | head -1)
check "page 1 renders" test -n "$ppm"
# Against the golden page (A4, 20 dpi, grey): fonts may differ a little
# between machines, a moved header, gutter or row does not.
if command -v compare > /dev/null && [ -n "$ppm" ]; then
  pdftoppm -f 1 -l 1 -r 20 -gray "$tmp/out.pdf" "$tmp/small" 2>/dev/null
  differing=$(compare -metric AE -fuzz 30% "$here/golden/print_page1.png" "$tmp"/small*.pgm null: 2>&1 | cut -d' ' -f1)
  check "page 1 matches the golden page ($differing pixels differ)" test "${differing%.*}" -lt 100 2>/dev/null
fi

# Without a header and footer the page holds more rows.
ini '[Printing]' 'Ignore Header=1'
"$program" -pt "" "" "$tmp/bare.pdf" "$tmp/doc.txt" 2> "$tmp/err"
bare=$(pdfinfo "$tmp/bare.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
check "ignore header: a PDF without a header" sh -c "! pdftotext '$tmp/bare.pdf' - | grep -q HEAD"
check "ignore header: as many or fewer pages ($bare)" test "${bare:-99}" -le "$pages"

# A print that prints nothing says why and fails.
"$program" -pt "" "" "$tmp/no/such/folder/out.pdf" "$tmp/doc.txt" 2> "$tmp/err"
status=$?
check "an unwritable PDF fails" test "$status" != 0
check "and says why" grep -q 'cannot write' "$tmp/err"
"$program" -pt "" "" "$tmp/missing.pdf" "$tmp/no-such-file.txt" 2> "$tmp/err" < /dev/null
status=$?
check "a missing file fails" test "$status" != 0
check "and writes no PDF" test ! -e "$tmp/missing.pdf"

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
