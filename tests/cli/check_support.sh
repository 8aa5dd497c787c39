# Sourced by command-line tests: check NAME EXPECTED ACTUAL prints "ok" or
# "FAIL" with both values and sets fail=1 on a mismatch; field NAME prints a
# field of the JSON object on standard input (arrays joined by commas).
fail=0
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  expected: $2"; echo "  actual:   $3"; fail=1
  else
    echo "ok   $1"
  fi
}
field() {
  /usr/bin/python3 -c 'import json,sys; v=json.loads(sys.stdin.read() or "{}").get(sys.argv[1],""); print(",".join(v) if isinstance(v,list) else v)' "$1"
}
