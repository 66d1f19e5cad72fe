#!/bin/sh
# orca_session.sh PROGRAM [ARGUMENTS...]: runs the screen reader's test in a
# desktop of its own: a fresh X server and a private D-Bus session, with a
# home of its own for the reader's and the speech server's settings. The
# test checks that it runs here, and refuses to run anywhere else.
# The reader refuses to start while another of the same user runs anywhere
# on the machine, and would take that one's place if told to replace it. Run
# as root, the session therefore runs as a user of its own (nobody) in a
# process namespace of its own: its reader sees no other, no other reader
# sees it, and everything in it ends with it. Run by another user, it runs
# as that user, and a reader of theirs already running makes the test fail.
# Listing the tests needs none of it.
set -eu
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

# As the other sessions: a private X server. It runs outside the
# namespace below, so that it ends (and frees its display) here.
. "$(dirname "$0")/x_server.sh"

. "$(dirname "$0")/own_session.sh"
status=0
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$folder"
    chown -R nobody:nogroup "$home"
    # The namespace's own /proc is mounted over a /proc made private first,
    # so that the mount never reaches the machine's; the root's propagation
    # is left as it is, which a chroot cannot change.
    # The user keeps the right to search and read folders, and only that,
    # as the build tree may lie where only root may go (a clone in root's
    # home); what it writes goes to its own home here.
    unshare --pid --fork --kill-child --mount-proc --propagation unchanged \
        setpriv --reuid nobody --regid nogroup --clear-groups \
        --inh-caps +dac_read_search --ambient-caps +dac_read_search dbus-run-session -- "$@" ||
        status=$?
else
    dbus-run-session -- "$@" || status=$?
fi
exit "$status"
