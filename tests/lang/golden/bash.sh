#!/bin/bash
# Copies the timetable files to the web server.
set -euo pipefail

target="${1:-/srv/www}"
count=0
for f in timetable/*.html; do
    if [[ -f "$f" && ! -L "$f" ]]; then
        cp -- "$f" "$target/" && count=$((count + 1))
    fi
done
echo "copied $count files to '$target'" >&2
cat <<EOF
done at $(date +%H:%M)
EOF
exit 0
