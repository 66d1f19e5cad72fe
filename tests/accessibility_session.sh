#!/bin/sh
# accessibility_session.sh PROGRAM [ARGUMENTS...]: runs a test program in a
# session of its own, as a desktop holds one: a fresh X server (the launcher
# of the accessibility bus writes the bus's address on the root window, so
# none may be left from an earlier run) and a private D-Bus session, whose
# activation starts at-spi2-core's bus launcher and registry when the
# program asks for them. Listing the tests needs neither.
set -eu
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

. "$(dirname "$0")/../scripts/x_server.sh"
folder=$(mktemp -d)
trap 'x_server_stop; rm -rf "$folder"' EXIT
x_server_start
# Switching accessibility on or off through the bus launcher writes the
# desktop's setting through dconf: into a configuration of the session's
# own, never the user's.
export XDG_CONFIG_HOME="$folder/config"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
