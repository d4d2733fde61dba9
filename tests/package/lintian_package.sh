#!/bin/sh
# Builds the Debian package from the build tree with CPack into WORK_DIR and
# runs lintian on it: an error or a warning fails the test; the informational
# and pedantic tags are shown only.
#   lintian_package.sh BUILD_DIR WORK_DIR
build_dir=$1 work_dir=$2
for tool in cpack lintian dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)"; exit 77; }
done

rm -rf "$work_dir"
mkdir -p "$work_dir" || exit 1
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work_dir" >"$work_dir/cpack.log" 2>&1 || {
    cat "$work_dir/cpack.log"
    exit 1
}
set -- "$work_dir"/nv7update_*.deb
[ -f "$1" ] || { echo "cpack made no package"; cat "$work_dir/cpack.log"; exit 1; }

output=$(lintian --fail-on error,warning --display-info --pedantic "$1" 2>&1)
status=$?
# lintian warns that it runs as root, which the tests do in CI.
printf '%s\n' "$output" | grep -v '^running with root privileges'
[ "$status" -eq 0 ] || echo "lintian found errors or warnings in $(basename "$1")"
exit "$status"
