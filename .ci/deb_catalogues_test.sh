#!/usr/bin/env bash
# deb_catalogues_test.sh: the check that .ci/package makes of the .deb's
# message catalogues (.ci/deb_catalogues.sh), on a stand-in package for
# each case that holds the catalogues the case names, against languages of
# the test's own: one named by language, one by language and region.
set -euo pipefail
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/deb_catalogues.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '# The languages, one a line.\nde\npt_BR\n\n' >"$work/LINGUAS"
languages=(de pt_BR)

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# package NAME FILE...: a stand-in .deb, NAME.deb, holding each FILE in the
# catalogues' folder: a catalogue, or an empty file where FILE ends in
# ":empty".
package() {
    local root=$work/$1 file folder
    folder=$root/usr/share/calculator/msgs
    shift
    mkdir -p "$root/DEBIAN" "$folder"
    printf '%s\n' 'Package: stand-in' 'Version: 1' 'Architecture: all' \
        'Maintainer: Nobody <nobody@example.org>' 'Description: stand-in' >"$root/DEBIAN/control"
    for file in "$@"; do
        case $file in
            *:empty) : >"$folder/${file%:empty}" ;;
            *) echo 'namespace eval ::msgcat {}' >"$folder/$file" ;;
        esac
    done
    dpkg-deb --root-owner-group --build "$root" "$root.deb" >/dev/null
}

# A package passes when it holds a catalogue, not empty and named in lower
# case, for every language; else it fails, naming exactly those without.
while IFS='|' read -r what files missing; do
    read -r what <<<"$what"
    name=${what// /-}
    # shellcheck disable=SC2086 # the files are words
    package "$name" $files
    status=0
    deb_catalogues "$work/$name.deb" "$work/LINGUAS" 2>"$work/$name.said" || status=$?
    said=$(cat "$work/$name.said")
    if [[ -z ${missing// /} ]]; then
        ((status == 0)) || fail "$what: refused: $said"
        continue
    fi
    ((status != 0)) || fail "$what: passed"
    for language in "${languages[@]}"; do
        if [[ " $missing " == *" $language "* ]]; then
            [[ $said == *"$language (/usr/share/calculator/msgs/"* ]] ||
                fail "$what: does not name $language as missing: $said"
        elif [[ $said == *"$language ("* ]]; then
            fail "$what: names $language as missing: $said"
        fi
    done
done <<'CASES'
every language               | de.msg pt_br.msg       |
none                         |                        | de pt_BR
one language's missing       | pt_br.msg              | de
a region's not in lower case | de.msg pt_BR.msg       | pt_BR
an empty one                 | de.msg pt_br.msg:empty | pt_BR
CASES
((failed == 0)) && echo "deb_catalogues: a package passes with every catalogue and fails naming each one missing"
exit "$failed"
