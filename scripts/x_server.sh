#!/bin/sh
# A private X server (Xvfb), the one way the tests, the scripts and CI
# start one. Its screen is --screen WIDTHxHEIGHTxDEPTH (default
# 1024x768x24) at --dpi dots per inch (default 96, the density the window's
# pixel sizes are given for; Xvfb's own is 100), on --display N or else on a
# free display that the server picks itself.
#
# Sourced, by a POSIX shell or bash:
#     . scripts/x_server.sh
#     x_server_start [--screen WxHxD] [--dpi N] [--display N]
#     ...                               (DISPLAY names the server)
#     x_server_stop                     (in the caller's clean-up)
# Run:
#     scripts/x_server.sh [OPTIONS] -- COMMAND [ARGUMENTS...]
#         runs COMMAND on the server and ends with COMMAND's status;
#     scripts/x_server.sh [OPTIONS]
#         prints the display (":N") once the server accepts connections,
#         and keeps it until told to end (SIGTERM): for programs that are
#         not shells, such as the C++ tests.
#
# The server writes its display number once it accepts connections
# (-displayfd); that is what starting waits for, up to x_server_patience
# seconds, and a server that ends or stays silent is said with its log. It
# keeps the root window's properties when its last client goes (-noreset),
# as a desktop's server does: the accessibility bus's address stays there,
# and a client never meets the server in the middle of a reset. It listens
# on no network port.

# Generous: a machine busy with builds may take this long to start a server.
x_server_patience=60
x_server_pid=
x_server_folder=

# process_runs PID: whether PID still runs: neither gone nor a zombie that
# no shell has reaped yet (dash reaps a background child only when waited
# for).
process_runs() {
    [ -r "/proc/$1/stat" ] &&
        ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null
}

# process_end PID PATIENCE WHAT: ends PID, a background child of this
# shell, with SIGTERM and reaps it; one that outlasts PATIENCE seconds is
# killed, and WHAT said to have not ended.
process_end() {
    kill "$1" 2>/dev/null || true
    process_end_deadline=$(($(date +%s) + $2))
    while process_runs "$1"; do
        if [ "$(date +%s)" -ge "$process_end_deadline" ]; then
            echo "$3 did not end within $2 seconds: killed" >&2
            kill -KILL "$1" 2>/dev/null || true
            break
        fi
        sleep 0.05
    done
    wait "$1" 2>/dev/null || true
}

x_server_runs() { process_runs "$x_server_pid"; }

# x_server_start [--screen WxHxD] [--dpi N] [--display N] [-- ...]: starts
# the server, waits until it accepts connections and exports DISPLAY; on
# failure says why and returns 1. Reads its options up to "--" and leaves in
# x_server_shift how many words they took, "--" included.
x_server_start() {
    x_server_screen=1024x768x24 x_server_dpi=96 x_server_display= x_server_shift=0
    while [ $# -gt 0 ]; do
        case $1 in
            --screen | --dpi | --display)
                if [ $# -lt 2 ]; then
                    echo "x_server: $1 needs a value" >&2
                    return 2
                fi
                case $1 in
                    --screen) x_server_screen=$2 ;;
                    --dpi) x_server_dpi=$2 ;;
                    --display) x_server_display=:${2#:} ;;
                esac
                shift 2
                x_server_shift=$((x_server_shift + 2)) ;;
            --)
                x_server_shift=$((x_server_shift + 1))
                break ;;
            *)
                echo "x_server: unknown option $1" >&2
                return 2 ;;
        esac
    done
    # Without a folder of its own, the server's files would be /display and
    # /log.
    if ! x_server_folder=$(mktemp -d); then
        echo "x_server: no folder for the server's files in ${TMPDIR:-/tmp}" >&2
        x_server_folder=
        return 1
    fi
    # shellcheck disable=SC2086 # no word, or the display's one
    Xvfb $x_server_display -displayfd 3 -screen 0 "$x_server_screen" -dpi "$x_server_dpi" \
        -nolisten tcp -noreset 3>"$x_server_folder/display" >"$x_server_folder/log" 2>&1 &
    x_server_pid=$!
    x_server_deadline=$(($(date +%s) + x_server_patience))
    until [ -s "$x_server_folder/display" ]; do
        if ! x_server_runs; then
            echo "x_server: the X server ended before it accepted connections:" \
                "$(cat "$x_server_folder/log")" >&2
            x_server_stop
            return 1
        fi
        if [ "$(date +%s)" -ge "$x_server_deadline" ]; then
            echo "x_server: no X server accepted connections within $x_server_patience seconds:" \
                "$(cat "$x_server_folder/log")" >&2
            x_server_stop
            return 1
        fi
        sleep 0.05
    done
    DISPLAY=:$(head -n 1 "$x_server_folder/display")
    export DISPLAY
}

# x_server_stop: ends the server, if one runs, and removes its files. A
# server that outlasts its patience after SIGTERM is killed, and said.
x_server_stop() {
    if [ -n "$x_server_pid" ]; then
        process_end "$x_server_pid" "$x_server_patience" "x_server: the X server"
        x_server_pid=
    fi
    [ -z "$x_server_folder" ] || rm -rf "$x_server_folder"
    x_server_folder=
}

x_server_main() {
    trap x_server_stop EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    x_server_start "$@" || exit
    shift "$x_server_shift"
    if [ $# -gt 0 ]; then
        x_server_status=0
        "$@" || x_server_status=$?
        exit "$x_server_status"
    fi
    echo "$DISPLAY"
    # Returns at once when a signal comes, whose trap then ends the script.
    wait "$x_server_pid" || true
    echo "x_server: the X server on $DISPLAY ended by itself: $(cat "$x_server_folder/log")" >&2
    exit 1
}

# Run rather than sourced: $0 is this file, not the script that sources it.
case ${0##*/} in
    x_server.sh) x_server_main "$@" ;;
esac
