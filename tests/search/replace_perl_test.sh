#!/usr/bin/env bash
# Replace All of kastrell-cli against perl on real files of the repository:
# for each pattern the text written and the number of replacements must be
# the same as perl -0777 -pe 's/.../.../g' gives. Each case names the
# editor's pattern and replacement and the perl substitution that means the
# same (perl's "." and negated classes also match line breaks, the editor's
# never do, so the cases avoid them where a line break could follow). Perl
# reads the files as UTF-8 (-CSD), so that its \w and \b see letters beyond
# ASCII as word characters, as the editor does.
#   replace_perl_test.sh KASTRELL-CLI
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export KASTRELL_ACP=1252
fail=0
passed=0

files=(
  src/search/RegexProgram.cpp
  src/text/EditOps.cpp
  src/lang/Scanner.cpp
  data/cpp.stx
  tests/lang/samples/cpp.c
  tests/lang/samples/html.html
  docs/architecture.md
)
# The same text with CR LF line breaks: literal patterns must not care.
sed 's/$/\r/' "$root/src/text/TextBuffer.cpp" > "$work/crlf.cpp"

# name ` editor options ` pattern ` replacement ` perl substitution ` also on the CR LF file
cases=(
  'literal`-c`size`SIZE`s/size/SIZE/g`y'
  'literal ignoring case``regex`Rx`s/regex/Rx/gi`y'
  'literal with regex characters`-c`(i)`[i]`s/\(i\)/[i]/g`y'
  'whole word`-c -w`int`long`s/(?<![^\t\n\r ,.?!;:\/<>(){}\[\]"'\''=])int(?![^\t\n\r ,.?!;:\/<>(){}\[\]"'\''=])/long/g`y'
  'literal across a line break`-c`NEWLINE`; }`s/;\n}/; }/g`n'
  'class and closure`-c -r`[a-z]+_[a-z]+`<&>`s/[a-z]+_[a-z]+/<$&>/g`n'
  'line start`-c -r`^#include`//#include`s/^#include/\/\/#include/gm`n'
  'leading blanks`-c -r`^ +`>`s/^ +/>/gm`n'
  'trailing blanks`-c -r` +$``s/ +$//gm`n'
  'tagged expressions`-c -r`([A-Za-z]+)\(([a-z]*)`\2:\1(`s/([A-Za-z]+)\(([a-z]*)/$2:$1(/g`n'
  'alternatives`-c -r`(a|e)(b|c|d)`\2\1`s/(a|e)(b|c|d)/$2$1/g`n'
  'numbers ignoring case`-r`0x[0-9a-f]+`HEX`s/0x[0-9a-f]+/HEX/gi`n'
  'optional and one or more`-c -r`s?t+r`T`s/s?t+r/T/g`n'
  'blank lines`-c -r`\n\n\n`\n\n`s/\n\n\n/\n\n/g`n'
  'line ends joined`-c -r`,\n *`, `s/,\n */, /g`n'
  'digits and counts`-c -r`\d{2,3}`<&>`s/\d{2,3}/<$&>/g`n'
  'word boundaries`-c -r`\bint\b`INT`s/\bint\b/INT/g`n'
  'words before a parenthesis`-c -r`\w+\(`F(`s/\w+\(/F(/g`n'
  'blanks across lines`-c -r`,\s+`, `s/,\s+/, /g`n'
  'lazy to the first parenthesis`-c -r`\(.*?\)`()`s/\(.*?\)/()/g`n'
  'non-capturing alternatives`-c -r`(?:if|for|while) \(`K(`s/(?:if|for|while) \(/K(/g`n'
  'counted group`-c -r`(\w)\1?(-\w+){2}`[&]`s/(\w)1?(-\w+){2}/[$&]/g`n'
)

for entry in "${cases[@]}"; do
  IFS='`' read -r name opts pattern replacement perlsub crlf <<<"$entry"
  # A literal find text may hold a line break, typed in the multi-line field.
  [ "$pattern" = NEWLINE ] && pattern="$(printf ';\n}')"
  targets=("${files[@]/#/$root/}")
  [ "$crlf" = y ] && targets+=("$work/crlf.cpp")
  for file in "${targets[@]}"; do
    label="$name: ${file#$root/}"
    # shellcheck disable=SC2086
    count="$("$cli" replace $opts --output "$work/ours" -- "$pattern" "$replacement" "$file")"
    status=$?
    if [ $status -gt 1 ]; then
      echo "FAIL $label: kastrell-cli exited $status"; fail=$((fail + 1)); continue
    fi
    [ $status -eq 1 ] && cp "$file" "$work/ours"  # nothing replaced: nothing written
    perl -CSD -0777 -pe "\$n = $perlsub; END { print STDERR (\$n || 0) }" "$file" 2>"$work/count" > "$work/perl"
    expected="$(cat "$work/count")"
    if [ "$count" != "$expected" ]; then
      echo "FAIL $label: $count replacements, perl $expected"; fail=$((fail + 1)); continue
    fi
    if ! cmp -s "$work/ours" "$work/perl"; then
      echo "FAIL $label: the texts differ"; diff "$work/perl" "$work/ours" | head -5; fail=$((fail + 1)); continue
    fi
    passed=$((passed + 1))
  done
done
echo "$passed passed, $fail failed"
[ $fail -eq 0 ]
