#!/bin/sh
# desktop-file-validate exits 0 on warnings and hints; they count as faults
# here, since a desktop may ignore an entry that it only warns about.
# The entry's texts are English by default, with the Japanese ones as [ja]: a
# menu in any other language shows the English ones.
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing"; exit 77; }
output=$(desktop-file-validate "$1" 2>&1)
status=$?
[ -n "$output" ] && echo "$output"
texts_ok=0
for key in Name GenericName Comment; do
    default=$(sed -n "s/^$key=//p" "$1")
    if [ -z "$default" ] || printf '%s' "$default" | LC_ALL=C grep -q '[^ -~]'; then
        echo "$key= is missing or not English: $default"
        texts_ok=1
    fi
    if ! grep -q "^$key\[ja\]=..*" "$1"; then
        echo "$key[ja]= is missing"
        texts_ok=1
    fi
done
[ "$status" -eq 0 ] && [ -z "$output" ] && [ "$texts_ok" -eq 0 ]
