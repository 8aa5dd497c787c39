#!/usr/bin/env bash
# kastrell-cli spell: the same words as "hunspell -l" on plain English text,
# the positions, the user's dictionary and settings, --lang, --html, errors.
set -u
cli="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" KASTRELL_ACP=1252 LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
fail=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
  else
    echo "ok   $1"
  fi
}
settings() {  # the main settings file with the given [Spell Checker] lines
  mkdir -p "$dir/config/kastrell"
  printf '\xff\xfe' > "$dir/config/kastrell/kastrell_u.ini"
  printf '[Spell Checker]\r\n%b' "$1" | iconv -f UTF-8 -t UTF-16LE >> "$dir/config/kastrell/kastrell_u.ini"
}

# A real English text with misspellings sprinkled in, every occurrence
# compared; words with digits are checked as hunspell checks them.
sed 's/the /teh /; s/program/porgram/; s/license/lisence/; s/software/sofware/g' \
  /usr/share/common-licenses/GPL-3 > "$dir/gpl.txt"
settings 'Ignore Number=0\r\n'
"$cli" spell --lang us "$dir/gpl.txt" | cut -d' ' -f2 > "$dir/ours.txt"
check "exit 1 when words are reported" 1 "${PIPESTATUS[0]}"
hunspell -l -d en_US "$dir/gpl.txt" > "$dir/peer.txt"
check "the words of hunspell -l, each occurrence" "$(sort "$dir/peer.txt")" "$(sort "$dir/ours.txt")"
check "some words at all" yes "$([ -s "$dir/peer.txt" ] && echo yes)"
rm -rf "$dir/config"

printf 'Good text.\r\n\xe4\xb8\xad\xe6\x96\x87 wrng \xf0\x9d\x90\x80 clr\n' > "$dir/pos.txt"
check "LINE:COLUMN from 1, columns in characters" '2:4 wrng
2:11 clr' "$("$cli" spell "$dir/pos.txt")"

printf 'The favour of the favor.\n' > "$dir/colour.txt"
check "--lang us" "1:5 favour" "$("$cli" spell --lang us "$dir/colour.txt")"
check "--lang uk" "1:19 favor" "$("$cli" spell --lang uk "$dir/colour.txt")"
mkdir -p "$dir/config/kastrell"
printf '\xff\xfe' > "$dir/config/kastrell/registry_u.ini"
printf '[Spell Checker]\r\n0=0\r\n1=1\r\n' | iconv -f UTF-8 -t UTF-16LE >> "$dir/config/kastrell/registry_u.ini"
check "the stored language" "1:19 favor" "$("$cli" spell "$dir/colour.txt")"
rm -rf "$dir/config"
check "the locale's language when none is stored" "1:19 favor" "$(LANG=en_GB.UTF-8 "$cli" spell "$dir/colour.txt")"

printf 'Nothing wrong here.\n' > "$dir/ok.txt"
"$cli" spell "$dir/ok.txt" > /dev/null
check "exit 0 when nothing is reported" 0 "$?"

printf 'kastrellish words\n' > "$dir/user.txt"
mkdir -p "$dir/config/kastrell"
printf 'kastrellish\n' > "$dir/config/kastrell/custom.usd"
check "the user dictionary" "" "$("$cli" spell "$dir/user.txt")"
rm -rf "$dir/config"
"$cli" spell "$dir/user.txt" > /dev/null
check "no user dictionary created" "no" "$([ -e "$dir/config" ] && echo yes || echo no)"

printf '<p class="wrng">Helo <b>there</b> <!-- bda --> &nbsp;see http://exmpl.org/x</p>\n' > "$dir/page.html"
check "--html" "1:17 Helo" "$("$cli" spell --html "$dir/page.html")"
settings 'Ignore HTML=1\r\nIgnore Url=0\r\n'
check "the stored settings" "1:17 Helo
1:58 http
1:65 exmpl" "$("$cli" spell "$dir/page.html")"
rm -rf "$dir/config"

"$cli" spell --lang fr "$dir/ok.txt" > /dev/null 2>&1
check "unknown language" 2 "$?"
"$cli" spell "$dir/missing.txt" > /dev/null 2>&1
check "missing file" 2 "$?"
"$cli" spell > /dev/null 2>&1
check "no file" 2 "$?"
exit $fail
