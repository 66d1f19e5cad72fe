#!/bin/sh
# orca_session.sh [--wayland] PROGRAM MODULE TEST [ARGUMENTS...]: runs the
# screen reader's test TEST in a desktop of its own (own_session.sh): a
# fresh X server, or with --wayland sway with XWayland, and a private D-Bus
# session, with a home of its own for the reader's and the speech server's
# settings. PROGRAM is the calculator that the test starts, and MODULE its
# accessibility module. The test checks that it runs here, and refuses to
# run anywhere else.
# The reader refuses to start while another of the same user runs anywhere
# on the machine, and would take that one's place if told to replace it. Run
# as root, the session therefore runs as a user of its own (nobody) in a
# process namespace of its own: its reader sees no other, no other reader
# sees it, and everything in it ends with it. Run by another user, it runs
# as that user, and a reader of theirs already running makes the test fail.
# The display's server runs outside that namespace (sway as that user, for
# it refuses to run as root), so that it ends (and frees its display) here.
set -eu
desktop=x
if [ "${1:-}" = --wayland ]; then
    desktop=sway
    shift
fi
program=$1 module=$2
shift 2
[ "$(id -u)" -ne 0 ] || session_user=nobody
. "$(dirname "$0")/own_session.sh"
status=0
if [ "$(id -u)" -eq 0 ]; then
    # The user may read what any user may, and of the build tree, which may
    # lie where only root may go (a clone in root's home), only copies of
    # the files the session runs, in the session's folder. Each copy keeps
    # its whole path under files/, so that the program finds its module
    # where it looks, beside itself.
    files=$folder/files
    copy() {
        path=$(realpath "$1")
        cp --parents "$path" "$files"
        echo "$files$path"
    }
    mkdir "$files"
    test=$(copy "$1")
    shift
    calculator=$(copy "$program")
    copy "$module" >/dev/null
    # The catalogues of the reader's words, where the program looks for
    # them: beside its folder.
    for catalogue in "$(dirname "$program")"/../share/calculator/msgs/*.msg; do
        [ ! -e "$catalogue" ] || copy "$catalogue" >/dev/null
    done
    # A sanitizer build's suppressions are read by the programs it built.
    suppressions() {
        case $1 in
            *suppressions=*)
                path=${1#*suppressions=}
                path=${path%%:*}
                echo "$1" | sed "s|suppressions=[^:]*|suppressions=$(copy "$path")|"
                ;;
            *) echo "$1" ;;
        esac
    }
    [ -z "${ASAN_OPTIONS:-}" ] || ASAN_OPTIONS=$(suppressions "$ASAN_OPTIONS")
    [ -z "${LSAN_OPTIONS:-}" ] || LSAN_OPTIONS=$(suppressions "$LSAN_OPTIONS")
    [ -z "${UBSAN_OPTIONS:-}" ] || UBSAN_OPTIONS=$(suppressions "$UBSAN_OPTIONS")
    chmod -R a+rX "$files"
    cd "$folder"
    # The namespace's own /proc is mounted over a /proc made private first,
    # so that the mount never reaches the machine's; the root's propagation
    # is left as it is, which a chroot cannot change. The user holds no
    # capability, inheritable ones included.
    CALCULATOR_PROGRAM=$calculator unshare --pid --fork --kill-child --mount-proc \
        --propagation unchanged setpriv --reuid nobody --regid nogroup --clear-groups \
        --inh-caps -all dbus-run-session -- "$test" "$@" || status=$?
else
    CALCULATOR_PROGRAM=$program dbus-run-session -- "$@" || status=$?
fi
exit "$status"
