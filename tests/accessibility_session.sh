#!/bin/sh
# accessibility_session.sh [--wayland] PROGRAM [ARGUMENTS...]: runs a test
# program in a session of its own, as a desktop holds one (own_session.sh):
# a fresh X server, or with --wayland weston with XWayland, and a private
# D-Bus session, whose activation starts at-spi2-core's bus launcher and
# registry when the program asks for them, with a home of its own. The
# program checks that it runs here, and refuses to run anywhere else.
set -eu
desktop=x
if [ "${1:-}" = --wayland ]; then
    desktop=weston
    shift
fi
. "$(dirname "$0")/own_session.sh"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
