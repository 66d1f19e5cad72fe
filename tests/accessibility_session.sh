#!/bin/sh
# accessibility_session.sh PROGRAM [ARGUMENTS...]: runs a test program in a
# session of its own, as a desktop holds one: a fresh X server (the launcher
# of the accessibility bus writes the bus's address on the root window, so
# none may be left from an earlier run) and a private D-Bus session, whose
# activation starts at-spi2-core's bus launcher and registry when the
# program asks for them. Listing the tests needs neither.
set -eu
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

folder=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT
# The server picks a free display number and writes it once it listens. It
# keeps the root window's properties when its last client goes (-noreset),
# as a desktop's server does, or the bus's address would go with the
# launcher's short connection. Its screen has 96 dots per inch, the density
# the window's pixel sizes are given for (Xvfb's own default is 100).
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$folder/display" 2>"$folder/log" &
xvfb=$!
waited=0
until [ -s "$folder/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$waited" -ge 400 ]; then
        echo "accessibility_session.sh: no X server: $(cat "$folder/log")" >&2
        exit 1
    fi
    sleep 0.05
    waited=$((waited + 1))
done
status=0
DISPLAY=:$(cat "$folder/display") dbus-run-session -- "$@" || status=$?
exit "$status"
