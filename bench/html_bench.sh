#!/usr/bin/env bash
# HTML conversions of a large page against their peers in the same run.
#   bench/html_bench.sh [build/release] [MEGABYTES]
# A generated HTML file of MEGABYTES (100 by default: fixed seed, nested
# tags with attributes, entities, comments, non-ASCII text, tags across line
# breaks) through kastrell-cli html strip against perl -pe 's/<[^>]*>//g',
# and kastrell-cli html decode against Python's html.unescape (reading and
# writing UTF-8 files). Each figure is the best of three (wall and CPU
# seconds, peak memory) with the first run's wall time, load included. The
# goal: faster than both peers.
set -euo pipefail
build="${1:-build/release}"
megabytes="${2:-100}"
cli="$build/bin/kastrell-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/kastrell-html-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C KASTRELL_ACP=1252 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
. "$(dirname "$0")/timing.sh"
machine

python3 - "$work/page.html" "$megabytes" <<'EOF'
import random, sys
rnd = random.Random(20261214)
words = ['alpha', 'Beta', 'gamma', 'caf\u00e9', 'na\u00efve', '\u4e2d\u6587', 'delta', 'x < y', 'a & b']
entities = ['&amp;', '&lt;', '&gt;', '&quot;', '&copy;', '&eacute;', '&nbsp;', '&euro;', '&foo;', '&amp;lt;']
tags = ['p', 'div', 'span class="note"', 'a href="x.html?a=1&amp;b=2"', 'b', 'td align="left"']
target = int(sys.argv[2]) * 1048576
out, size = [], 0
with open(sys.argv[1], 'w', encoding='utf-8') as f:
    while size < target:
        parts = []
        for _ in range(rnd.randint(3, 12)):
            r = rnd.random()
            if r < 0.45: parts.append(rnd.choice(words))
            elif r < 0.6: parts.append(rnd.choice(entities))
            elif r < 0.95:
                t = rnd.choice(tags)
                parts.append('<%s>%s</%s>' % (t, rnd.choice(words), t.split()[0]))
            elif r < 0.98: parts.append('<!-- note > %d -->' % rnd.randint(0, 99))
            else: parts.append('<img\n  src="p.png" alt="">')
        line = ' '.join(parts) + '\n'
        f.write(line)
        size += len(line.encode('utf-8'))
EOF
echo "page: $(( $(stat -c %s "$work/page.html") / 1048576 )) MB, $(wc -l < "$work/page.html") lines"

cat > "$work/unescape.py" <<'EOF'
import html, sys
with open(sys.argv[1], encoding='utf-8') as f, open(sys.argv[2], 'w', encoding='utf-8') as o:
    o.write(html.unescape(f.read()))
EOF

report() {  # label ours-cmd peer-label peer-cmd
  read -r ow oc om of <<<"$(best sh -c "$2")"
  read -r pw pc pm pf <<<"$(best sh -c "$4")"
  echo "$1:"
  echo "  kastrell-cli (load, convert, write): $ow s (cpu $oc s), peak $om MB, first run $of s"
  echo "  $3: $pw s (cpu $pc s), peak $pm MB, first run $pf s"
  echo "  kastrell-cli faster by $(ratio "$pw" "$ow")x wall ($(ratio "$pc" "$oc")x cpu)"
}
report "strip" "'$cli' html strip '$work/page.html' > '$work/ours.txt'" \
  "perl -pe 's/<[^>]*>//g'" "perl -pe 's/<[^>]*>//g' '$work/page.html' > '$work/peer.txt'"
report "decode" "'$cli' html decode --text '$work/page.html' > '$work/ours.txt'" \
  "python3 html.unescape" "python3 '$work/unescape.py' '$work/page.html' '$work/peer.txt'"
