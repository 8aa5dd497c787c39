#!/bin/sh
# Rotates the timetable logs.
LOG_DIR=${LOG_DIR:-/var/log/harbour}
n=7
while [ "$n" -gt 0 ]; do
    prev=$((n - 1))
    if [ -f "$LOG_DIR/timetable.log.$prev" ]; then
        mv "$LOG_DIR/timetable.log.$prev" "$LOG_DIR/timetable.log.$n"
    fi
    n=$prev
done
case "$1" in
    -q|--quiet) exit 0 ;;
    *) echo 'rotated' ;;
esac
