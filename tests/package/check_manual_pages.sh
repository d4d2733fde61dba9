#!/bin/sh
# The manual pages against the programs: every option that a program's --help
# names, and every command and item of nv7update-cli, is described in its
# page (written with roff's \- for each hyphen), and man renders each page
# without a warning.
#   check_manual_pages.sh MAN_DIR NV7UPDATE_CLI NV7SIM NV7UPDATE
man_dir=$1 cli=$2 sim=$3 window=$4
faults=0

fault() {
    echo "$1"
    faults=1
}

# Words of a help text: options, and the names in its "commands:" list.
help_words() {
    printf '%s\n' "$1" | grep -o -e '--[a-z][a-z0-9-]*' | sort -u
    printf '%s\n' "$1" | sed -n '/^commands:/,$s/^  \([a-z][a-z0-9-]*\)  .*/\1/p'
}

check_page() { # PAGE HELP_TEXT
    page=$man_dir/$1
    for word in $(help_words "$2"); do
        roff=$(printf '%s' "$word" | sed 's/-/\\\\-/g')
        grep -q -e "$roff" "$page" || fault "$1 does not describe $word"
    done
}

# Every option of the --help texts also stands in the page's synopsis; an
# option named as another program's ("nv7update --capture") is not one.
check_synopsis() { # PAGE HELP_TEXT
    page=$man_dir/$1
    synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page")
    options=$(printf '%s\n' "$2" | sed 's/nv7update --[a-z-]*//g' |
        grep -o -e '--[a-z][a-z0-9-]*' | sort -u)
    for word in $options; do
        roff=$(printf '%s' "$word" | sed 's/-/\\\\-/g')
        printf '%s\n' "$synopsis" | grep -q -e "$roff" || fault "$1: the synopsis lacks $word"
    done
}

cli_help=$("$cli" --help) || fault "nv7update-cli --help failed"
for command in image find update maint boot; do
    cli_help="$cli_help
$("$cli" "$command" --help)" || fault "nv7update-cli $command --help failed"
done
check_page nv7update-cli.1 "$cli_help"
check_synopsis nv7update-cli.1 "$cli_help"
sim_help=$("$sim" --help) || fault "nv7sim --help failed"
check_page nv7sim.1 "$sim_help"
check_synopsis nv7sim.1 "$sim_help"
window_help=$("$window" --help) || fault "nv7update --help failed"
check_page nv7update.1 "$window_help"
check_synopsis nv7update.1 "$window_help"

if command -v man >/dev/null; then
    for page in "$man_dir"/*.1; do
        warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fault "$(basename "$page"): $warnings"
    done
else
    echo "man is missing: the pages are not rendered"
fi
exit $faults
