# Sourced by the session scripts (accessibility_session.sh,
# orca_session.sh): a folder of the session's own in $folder, and in it a
# fresh X server for the session, which ends with the script.
# The server picks a free display number and writes it once it listens;
# $DISPLAY names it. It keeps the root window's properties when its last
# client goes (-noreset), as a desktop's server does, or the accessibility
# bus's address would go with its launcher's short connection. Its screen
# has 96 dots per inch, the density the window's pixel sizes are given for
# (Xvfb's own default is 100).
folder=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/log" &
xvfb=$!
waited=0
until [ -s "$folder/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$waited" -ge 400 ]; then
        echo "$(basename "$0"): no X server: $(cat "$folder/log")" >&2
        exit 1
    fi
    sleep 0.05
    waited=$((waited + 1))
done
DISPLAY=:$(cat "$folder/display")
export DISPLAY
