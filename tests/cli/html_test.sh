#!/usr/bin/env bash
# kastrell-cli html: every entity name the conversions know checked against
# Python's html.entities, decoding against a one-pass reference over random
# texts, tag removal cases, and the file type choosing what '<' and '>' mean.
set -u
cli="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }
export KASTRELL_ACP=1252
fail=0
pass() { echo "ok   $1"; }
flunk() { echo "FAIL $1"; shift; for l in "$@"; do echo "  $l"; done; fail=1; }
check() {  # name expected actual
  if [ "$2" != "$3" ]; then flunk "$1" "expected: $2" "actual:   $3"; else pass "$1"; fi
}

# ---- The names: encode every character up to U+FFFF; each entity that comes
# out must be a name Python maps to that very character, and there must be 68
# of them (the double quote and '&' are never encoded) plus &quot; and &amp;.
python3 - "$dir/all.txt" <<'EOF'
import sys
chars = [chr(c) for c in range(0x20, 0x10000) if not (0xD800 <= c <= 0xDFFF) and chr(c) not in '\r\n']
open(sys.argv[1], 'w', encoding='utf-8').write('\n'.join(chars))
EOF
"$cli" html encode --text "$dir/all.txt" >"$dir/encoded.txt" 2>"$dir/err.txt" || flunk "encode runs" "$(cat "$dir/err.txt")"
python3 - "$dir/all.txt" "$dir/encoded.txt" <<'EOF' >"$dir/names.txt" || fail=1
import sys, html.entities
src = open(sys.argv[1], encoding='utf-8').read().split('\n')
out = open(sys.argv[2], encoding='utf-8').read().split('\n')
assert len(src) == len(out), (len(src), len(out))
names = []
for s, o in zip(src, out):
    if s == o:
        continue
    assert o.startswith('&') and o.endswith(';'), (s, o)
    expected = html.entities.html5.get(o[1:])
    assert expected == s, ('wrong name', hex(ord(s)), o, expected)
    names.append(o)
assert len(names) == 68, len(names)
print(' '.join(names + ['&quot;', '&amp;']))
EOF
check "68 names encoded, each as Python names it" 0 "$fail"
# Decoding all 70 names gives Python's characters.
tr ' ' '\n' <"$dir/names.txt" >"$dir/names-lines.txt"
"$cli" html decode --text "$dir/names-lines.txt" >"$dir/decoded.txt"
python3 - "$dir/names-lines.txt" "$dir/decoded.txt" <<'EOF' && pass "all 70 names decode as Python's html.entities" || flunk "all 70 names decode as Python's html.entities"
import sys, html.entities
names = open(sys.argv[1], encoding='utf-8').read().rstrip('\n').split('\n')
chars = open(sys.argv[2], encoding='utf-8').read().rstrip('\n').split('\n')
assert len(names) == 70 and len(chars) == 70, (len(names), len(chars))
for n, c in zip(names, chars):
    assert html.entities.html5[n[1:]] == c, (n, c)
EOF

# ---- Decoding is one pass: random texts of names, fragments and ampersands,
# against a reference that replaces each name once, left to right.
python3 - "$dir/names.txt" "$dir" <<'EOF'
import random, sys
names = open(sys.argv[1]).read().split()
pieces = names + ['&', '&amp', 'amp;', 'lt;', '&lt', ';', 'a', ' ', '\u00e9', '&#60;', '&foo;', '<b>']
rnd = random.Random(48)
for k in range(40):
    text = ''.join(rnd.choice(pieces) for _ in range(rnd.randint(0, 60)))
    open(f'{sys.argv[2]}/rand{k}.txt', 'w', encoding='utf-8').write(text)
EOF
python3 - "$dir/names.txt" "$dir" "$cli" <<'EOF' && pass "decode equals the one-pass reference (text and HTML)" || flunk "decode equals the one-pass reference (text and HTML)"
import html.entities, re, subprocess, sys
names = open(sys.argv[1]).read().split()
folder, cli = sys.argv[2], sys.argv[3]
for scope in ('--text', '--html'):
    allowed = [n for n in names if scope == '--text' or n not in ('&lt;', '&gt;')]
    pattern = re.compile('|'.join(re.escape(n) for n in allowed))
    for k in range(40):
        path = f'{folder}/rand{k}.txt'
        text = open(path, encoding='utf-8').read()
        expected = pattern.sub(lambda m: html.entities.html5[m.group(0)[1:]], text)
        got = subprocess.run([cli, 'html', 'decode', scope, path], capture_output=True).stdout.decode('utf-8')
        assert got == expected, (scope, text, got, expected)
EOF

# ---- Tag removal.
strip_case() {  # name input expected
  printf '%b' "$2" >"$dir/strip.txt"
  check "strip: $1" "$(printf '%b' "$3")" "$("$cli" html strip "$dir/strip.txt")"
}
strip_case "tags and entities" '<p>x&nbsp;y&copy;</p>' 'x y\xc2\xa9'
strip_case "comparison is no tag" 'if (a < b) { return a<b; }' 'if (a < b) { return a<b; }'
strip_case "tag across lines" 'a<span\nclass="x">b</span>\nc' 'ab\nc'
strip_case "comment with >" 'a<!-- x > y -->b' 'ab'
strip_case "unknown entity stays" '&foo; &amp;lt;' '&foo; &lt;'

# ---- The file type decides what '<' and '>' mean, unless an option says.
printf 'a < b &lt; \xc3\xa9' >"$dir/page.html"
cp "$dir/page.html" "$dir/page.txt"
check "encode HTML page" 'a < b &lt; &eacute;' "$("$cli" html encode "$dir/page.html")"
check "encode text file" 'a &lt; b &lt; &eacute;' "$("$cli" html encode "$dir/page.txt")"
check "encode --html" 'a < b &lt; &eacute;' "$("$cli" html encode --html "$dir/page.txt")"
check "decode HTML page" 'a < b &lt; é' "$("$cli" html decode "$dir/page.html")"
check "decode --text" 'a < b < é' "$("$cli" html decode --text "$dir/page.html")"

# ---- Usage errors.
"$cli" html frob "$dir/page.txt" >/dev/null 2>&1
check "unknown operation" 2 $?
"$cli" html decode >/dev/null 2>&1
check "no file" 2 $?
"$cli" html decode "$dir/missing.txt" >/dev/null 2>&1
check "missing file" 1 $?

exit $fail
