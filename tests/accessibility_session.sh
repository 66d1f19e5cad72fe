#!/bin/sh
# accessibility_session.sh PROGRAM [ARGUMENTS...]: runs a test program in a
# session of its own, as a desktop holds one: a fresh X server (the launcher
# of the accessibility bus writes the bus's address on the root window, so
# none may be left from an earlier run) and a private D-Bus session, whose
# activation starts at-spi2-core's bus launcher and registry when the
# program asks for them, with a home of its own. The program checks that it
# runs here, and refuses to run anywhere else. Listing the tests needs none
# of it.
set -eu
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

. "$(dirname "$0")/../scripts/x_server.sh"
folder=$(mktemp -d)
trap 'x_server_stop; rm -rf "$folder"' EXIT
x_server_start
# Switching accessibility on or off through the bus launcher writes the
# desktop's setting through dconf, and the launcher puts its bus's socket
# in the runtime folder: both in a home of the session's own.
. "$(dirname "$0")/own_session.sh"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
