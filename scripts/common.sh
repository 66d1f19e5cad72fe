# Shared by the scripts in this folder: installs the Debian packages the
# build needs and configures and builds a CMake tree. Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages every build needs (rsvg-convert renders the icons; ATK and
# its AT-SPI bridge make the window readable by screen readers, libdbus's
# headers let the program ask the session bus whether one listens; Xft's and
# fontconfig's headers set the density Tk's fonts are drawn at; gettext
# compiles the translations, with AppStream's rules for the metainfo); the
# scripts add their own.
packages=(g++ cmake make pkg-config tk-dev libgmp-dev libmpfr-dev librsvg2-bin libatk1.0-dev
          libatk-bridge2.0-dev libdbus-1-dev libxft-dev libfontconfig-dev gettext appstream)

# Installs whichever of the named packages are missing: through apt-get as
# root, otherwise it names them and stops.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}" >&2
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build DIR [CMAKE ARGS...]: configures DIR from the source tree and builds it.
build() {
    local dir=$1; shift
    cmake -S "$root" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

# within SECONDS WHAT COMMAND...: runs COMMAND, which might otherwise wait
# for ever (under Wine, a dialog that no one answers), for at most SECONDS;
# if they run out, says that it waited that long for WHAT. COMMAND's
# status, or timeout's (124, or 137 once killed).
within() {
    local seconds=$1 what=$2 status=0
    shift 2
    timeout --kill-after=10 "$seconds" "$@" || status=$?
    if ((status == 124 || status == 137)); then
        echo "Waited $seconds seconds for $what: stopped" >&2
    fi
    return "$status"
}
