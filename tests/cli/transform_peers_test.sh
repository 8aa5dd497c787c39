#!/usr/bin/env bash
# kastrell-cli transform and functions against their peers on generated files
# (fixed seeds): sort against LC_ALL=C sort, tabs to spaces against expand,
# spaces to tabs checked through expand, reformat run twice, and the function
# list against grep -inE on the system's C headers.
set -u
cli="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export KASTRELL_ACP=1252 XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" LC_ALL=C
fail=0
pass() { echo "ok   $1"; }
flunk() { echo "FAIL $1"; shift; for l in "$@"; do echo "  $l"; done; fail=1; }
same_file() {  # name expected-file actual-file
  if cmp -s "$2" "$3"; then pass "$1"; else flunk "$1" "$(diff "$2" "$3" | head -6)"; fi
}
status() {  # name expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else flunk "$1" "exit $3, expected $2"; fi
}
for tool in sort expand grep awk; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

# Lines of mixed-case words with many duplicates, some blanks and punctuation.
generate() {  # seed lines file
  awk -v seed="$1" -v n="$2" 'BEGIN {
    srand(seed);
    split("alpha Beta gamma DELTA eps_ilon zeta Eta theta iota Kappa lambda mu", w, " ");
    for (i = 0; i < n; i++) {
      line = "";
      k = int(rand() * 5);
      for (j = 0; j <= k; j++) line = line (j ? (rand() < 0.2 ? "  " : " ") : "") w[1 + int(rand() * 12)] (rand() < 0.3 ? int(rand() * 100) : "");
      if (rand() < 0.05) line = "";
      if (rand() < 0.1) line = "_" line;
      print line;
    }
  }' > "$3"
}

generate 37 20000 "$dir/words.txt"
run() {  # name peer-command kastrell-options...
  local name="$1" peer="$2"; shift 2
  eval "$peer" < "$dir/words.txt" > "$dir/expected"
  "$cli" transform sort "$@" "$dir/words.txt" > "$dir/actual"
  same_file "$name" "$dir/expected" "$dir/actual"
}
run "sort = sort -s" "sort -s"
run "sort --ignore-case = sort -f -s" "sort -f -s" --ignore-case
run "sort --unique = sort -u" "sort -u" --unique
run "sort --ignore-case --unique = sort -f -u" "sort -f -u" --ignore-case --unique
run "sort --descending = sort -r -s" "sort -r -s" --descending
run "sort --column 4 = sort -s -k1.4" "sort -s -t \$'\\1' -k1.4" --column 4
run "sort --column 9 --descending = sort -r -s -k1.9" "sort -r -s -t \$'\\1' -k1.9" --column 9 --descending

# Exit codes: sorted input is unchanged; an unknown OP is an error.
sort -s "$dir/words.txt" > "$dir/sorted.txt"
"$cli" transform sort "$dir/sorted.txt" > /dev/null; status "sorted input: exit 1" 1 $?
"$cli" transform sort "$dir/words.txt" > /dev/null; status "changed: exit 0" 0 $?
"$cli" transform shuffle "$dir/words.txt" > /dev/null 2>&1; status "unknown OP: exit 2" 2 $?
"$cli" transform sort --lines 5:3 "$dir/words.txt" > /dev/null 2>&1; status "bad --lines: exit 2" 2 $?

# --lines sorts those lines only; --undo gives the file back.
{ head -n 9 "$dir/words.txt"; sed -n '10,20p' "$dir/words.txt" | sort -s; tail -n +21 "$dir/words.txt"; } > "$dir/expected"
"$cli" transform sort --lines 10:20 "$dir/words.txt" > "$dir/actual"
same_file "sort --lines 10:20" "$dir/expected" "$dir/actual"
"$cli" transform sort --undo --output "$dir/undone" "$dir/words.txt"
same_file "sort --undo restores the file" "$dir/words.txt" "$dir/undone"

# Tabs and spaces: lines of blanks, tabs and words.
awk 'BEGIN { srand(3737); split("a bb ccc x", w, " ");
  for (i = 0; i < 5000; i++) { line = ""; k = int(rand() * 8);
    for (j = 0; j < k; j++) { r = rand(); line = line (r < 0.3 ? "\t" : r < 0.7 ? " " : w[1 + int(rand() * 4)]) }
    print line } }' > "$dir/blanks.txt"
for n in 1 3 4 8; do
  expand -t "$n" "$dir/blanks.txt" > "$dir/expected"
  "$cli" transform tabs-to-spaces --tab-size "$n" "$dir/blanks.txt" > "$dir/actual"
  same_file "tabs-to-spaces --tab-size $n = expand -t $n" "$dir/expected" "$dir/actual"
  for op in spaces-to-tabs leading-spaces-to-tabs; do
    "$cli" transform "$op" --tab-size "$n" "$dir/blanks.txt" > "$dir/tabbed"
    expand -t "$n" "$dir/tabbed" > "$dir/actual"
    same_file "expand($op --tab-size $n) = expand(input)" "$dir/expected" "$dir/actual"
  done
done
expand -t 4 "$dir/blanks.txt" > "$dir/spaces.txt"
"$cli" transform tabs-to-spaces --tab-size 4 "$dir/spaces.txt" > /dev/null; status "no tab: exit 1" 1 $?

# Reformat: twice gives what once gives.
for margin in 12 30 72; do
  "$cli" transform reformat --margin "$margin" --word-wrap 0 "$dir/words.txt" > "$dir/once"
  "$cli" transform reformat --margin "$margin" --word-wrap 0 "$dir/once" > "$dir/twice"
  same_file "reformat --margin $margin twice = once" "$dir/once" "$dir/twice"
  too_long=$(awk -v m="$margin" '{ sub(/[ \t]+$/, "") } length($0) > m { n++ } END { print n + 0 }' "$dir/once")
  status "reformat --margin $margin: no word beyond the margin" 0 "$too_long"
done

# Align right: every line ends at the margin (no tabs here), none is longer.
"$cli" transform align-right --margin 60 "$dir/words.txt" > "$dir/right"
bad=$(awk '$0 != "" && length($0) != 60 && substr($0, 1, 1) == " " { n++ } END { print n + 0 }' "$dir/right")
status "align-right ends every padded line at the margin" 0 "$bad"

# The function list against grep -inE with the C/C++ pattern, on real headers.
pattern='^[a-z_].*\([^;]*$'
checked=0
for h in /usr/include/stdio.h /usr/include/stdlib.h /usr/include/string.h /usr/include/unistd.h \
         /usr/include/zlib.h /usr/include/unicode/ucnv.h /usr/include/openssl/evp.h /usr/include/gtest/gtest.h; do
  [ -r "$h" ] || continue
  iconv -f UTF-8 -t UTF-8 "$h" > /dev/null 2>&1 || continue
  grep -inE "$pattern" "$h" | sed 's/:/\t/' > "$dir/expected"
  "$cli" functions --type C/C++ "$h" > "$dir/actual"
  same_file "functions = grep -inE on $h" "$dir/expected" "$dir/actual"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || flunk "no C header to compare with"
printf 'sub a\nx\n  sub b {\n' > "$dir/a.pl"
printf '1\tsub a\n3\tsub b {\n' > "$dir/expected"
"$cli" functions "$dir/a.pl" > "$dir/actual"
same_file "functions of a Perl file (its type's pattern)" "$dir/expected" "$dir/actual"
printf '1\ta\n3\tb\n' > "$dir/expected"
"$cli" functions --pattern '^[ \t]*sub[ \t]+([a-z]+)' --group 1 "$dir/a.pl" > "$dir/actual"
same_file "functions --group 1 shows the names" "$dir/expected" "$dir/actual"
"$cli" functions --pattern '(' "$dir/a.pl" > /dev/null 2>&1; status "a pattern that does not compile: exit 2" 2 $?
"$cli" functions --pattern '^none' "$dir/a.pl" > /dev/null; status "no entries: exit 1" 1 $?
exit $fail
