# Sourced by .ci/package (bash): whether a .deb holds the translations'
# message catalogues. A package without them installs and runs as well, and
# speaks English to every reader whatever the user's language: nothing else
# would tell.

# deb_catalogues DEB LINGUAS: true when DEB holds, for each language that
# LINGUAS names (one code a line; # begins a comment), its catalogue as a
# file that is not empty, /usr/share/calculator/msgs/CODE.msg with CODE in
# lower case, as msgcat looks it up (pt_BR: pt_br.msg). Otherwise names
# each one missing and is false.
deb_catalogues() {
    local deb=$1 linguas=$2 contents language name missing=()
    contents=$(dpkg-deb --contents "$deb") || return 1
    while read -r language _; do
        [[ -z $language || $language == \#* ]] && continue
        name=./usr/share/calculator/msgs/${language,,}.msg
        # Each line: mode, owner, size, date, time, path.
        awk -v name="$name" '$6 == name && $1 ~ /^-/ && $3 > 0 { found = 1 } END { exit !found }' \
            <<<"$contents" || missing+=("$language (${name#.})")
    done <"$linguas"
    ((${#missing[@]} == 0)) && return 0
    local list
    list=$(printf '%s, ' "${missing[@]}")
    echo "$deb holds no catalogue, or an empty one, for: ${list%, }" >&2
    return 1
}
