#!/bin/sh
# desktop-file-validate exits 0 on warnings and hints; they count as faults
# here, since a desktop may ignore an entry that it only warns about.
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit 77; }
output=$(desktop-file-validate "$1" 2>&1)
status=$?
[ -n "$output" ] && echo "$output"
[ "$status" -eq 0 ] && [ -z "$output" ]
