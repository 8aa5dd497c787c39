#!/usr/bin/env bash
# kastrell-cli highlight on real files with the shipped syntaxes: runs per
# line, the HTML page, --type, "Disable Syntax", description files, errors.
set -u
cli="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" KASTRELL_ACP=1252
fail=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
  else
    echo "ok   $1"
  fi
}

printf 'int x; /* a\r\nb */ "s"\r\n' > "$dir/t.c"
# int (keyword 1, blue), then default; the comment (green) carries to line 2,
# the blank after it stays green, then a string (magenta); the empty last
# line has no run.
check "runs of a C file" '[[16711680,0],[16777215,4],[32768,7]]
[[32768,0],[16711935,5]]
[]' "$("$cli" highlight "$dir/t.c")"
cp "$dir/t.c" "$dir/t.txt"
check "--type by description on a .txt file" "$("$cli" highlight "$dir/t.c")" "$("$cli" highlight --type c/c++ "$dir/t.txt")"
check "--type by syntax name" "$("$cli" highlight "$dir/t.c")" "$("$cli" highlight --type cpp "$dir/t.txt")"
check "--type by index" "$("$cli" highlight "$dir/t.c")" "$("$cli" highlight --type 3 "$dir/t.c")"
check "--type text: one default run per line" '[[16777215,0]]
[[16777215,0]]
[[16777215,0]]' "$("$cli" highlight --type 1 "$dir/t.c")"

html="$("$cli" highlight --format html "$dir/t.c")"
check "html page" '<meta charset="utf-8">' "$(grep -o '<meta charset="utf-8">' <<<"$html")"
check "html line" '<FONT COLOR="#0000ff">int </FONT><FONT COLOR="#000000">x; </FONT><FONT COLOR="#008000">/* a</FONT>' \
  "$(grep -o '<FONT COLOR="#0000ff">int .*/\* a</FONT>' <<<"$html")"
check "html entities" '&quot;s&quot;' "$(grep -o '&quot;s&quot;' <<<"$html")"

printf '<p a="1">x &amp; y</p>\n<script>var s;</script>\n' > "$dir/page.html"
check "html document" '[[16711680,0],[8388736,3],[16711680,4],[16711935,5],[16711680,8],[16777215,9],[8421376,11],[16777215,16],[16711680,18]]' \
  "$("$cli" highlight "$dir/page.html" | head -1)"

printf '#KEYWORD=Tags\n; note\n' > "$dir/mine.stx"
check "description file" '[[16711680,0],[16711935,9]]
[[32768,0]]
[]' "$("$cli" highlight "$dir/mine.stx")"

# The user's own cpp.stx in the data folder hides the shipped one: only x is
# a keyword, and there are no comments or quotes.
check "no data folder made by reading" "no" "$([ -e "$dir/data" ] && echo yes || echo no)"
mkdir -p "$dir/data/kastrell"
printf '#KEYWORD\nx\n' > "$dir/data/kastrell/cpp.stx"
check "the user's syntax file" '[[16777215,0],[16711680,4],[16777215,5]]
[[16777215,0]]
[]' "$("$cli" highlight "$dir/t.c")"
rm -rf "$dir/data"

mkdir -p "$dir/config/kastrell"
printf '\xff\xfe' > "$dir/config/kastrell/setting_u.ini"
printf '[Settings]\r\nDisable Syntax=1\r\n' | iconv -f UTF-8 -t UTF-16LE >> "$dir/config/kastrell/setting_u.ini"
check "Disable Syntax" '[[16777215,0]]
[[16777215,0]]
[[16777215,0]]' "$("$cli" highlight "$dir/t.c")"
rm -rf "$dir/config"

"$cli" highlight --type nosuchtype "$dir/t.c" > /dev/null 2>&1
check "unknown type" 2 "$?"
"$cli" highlight --format pdf "$dir/t.c" > /dev/null 2>&1
check "unknown format" 2 "$?"
"$cli" highlight "$dir/missing.c" > /dev/null 2>&1
check "missing file" 1 "$?"
exit $fail
