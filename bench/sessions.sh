#!/usr/bin/env bash
# Start-up to the mapped window and resident memory of the program, against
# the smallest Tk program started the same way, in the sessions where users
# are, with no reader:
#   desktop - an X session as a desktop holds one from login: a private
#             Xvfb and D-Bus session, the accessibility bus's launcher run
#             (its address on the root window), accessibility off;
#   wayland - weston's headless compositor with XWayland, a private D-Bus
#             session that knows it (WAYLAND_DISPLAY), the launcher run,
#             accessibility off. XWayland starts with its first client, so a
#             client connects once before the runs.
# The runs alternate: the program, the reference, and the program with its
# layer switched off (NO_AT_BRIDGE=1, which asks nothing); each prints the
# time from the start to the window's MapNotify and the resident memory
# once it has been idle for half a second (bench/time_to_map.cpp). Printed
# per session: the medians, the median of the ratios of start-up to the
# reference's in the same round, and the median differences of resident
# memory. The session's D-Bus daemon's own messages are left out.
#
# Usage: bench/sessions.sh BUILD_DIR [RUNS] [SESSION...]
#   BUILD_DIR: a release build with benchmarks (build-run/ from scripts/run
#   is one); RUNS: rounds per session, default 21; SESSION: desktop,
#   wayland (default both).
# Needs xvfb, weston, xwayland, x11-utils, dbus, at-spi2-core and tk (wish).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
    # Within the session's D-Bus: the launcher run as a desktop's login
    # runs it, its status checked, then the runs.
    shift
    session=$1 runs=$2 timer=$3 program=$4 reference=$5
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null
    status=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.GetAll string:org.a11y.Status | grep -c 'boolean true' || true)
    [ "$status" = 0 ] || { echo "accessibility is on in the $session session" >&2; exit 1; }
    root=$(xprop -root AT_SPI_BUS 2>/dev/null | grep -c '=' || true)
    xdpyinfo >/dev/null  # XWayland started, if it is one
    echo "# $session: DISPLAY=$DISPLAY WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-} AT_SPI_BUS on the root: $([ "$root" = 1 ] && echo yes || echo no)"
    wish=$(command -v wish)
    for ((i = 0; i < runs; i++)); do
        printf '%s %s %s\n' "$("$timer" 500 "$program")" "$("$timer" 500 "$wish" "$reference")" \
            "$(NO_AT_BRIDGE=1 "$timer" 500 "$program")"
    done | awk -v session="$session" '
        function median(a, n,    i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
                t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
            }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { n++; pms[n] = $1; pkib[n] = $2; rms[n] = $3; rkib[n] = $4; sms[n] = $5; skib[n] = $6
          ratio[n] = $1 / $3; more[n] = $2 - $4; layer[n] = $2 - $6 }
        END {
            printf "%s, %d runs each: program %.1f ms, %.1f MiB; smallest Tk program %.1f ms, %.1f MiB; " \
                   "start-up ratio %.2f, resident memory %+.2f MiB; " \
                   "the program with NO_AT_BRIDGE=1 %.1f ms, %.1f MiB (the question: %+.2f MiB)\n",
                   session, n, median(pms, n), median(pkib, n) / 1024, median(rms, n),
                   median(rkib, n) / 1024, median(ratio, n), median(more, n) / 1024,
                   median(sms, n), median(skib, n) / 1024, median(layer, n) / 1024
        }'
    exit 0
fi

build=${1:?usage: sessions.sh BUILD_DIR [RUNS] [SESSION...]}
build=$(cd "$build" && pwd)
runs=${2:-21}
shift $(($# < 2 ? $# : 2))
sessions=("$@")
[ ${#sessions[@]} -gt 0 ] || sessions=(desktop wayland)
timer=$build/bench/time_to_map
program=$build/calculator_app/calculator
[ -x "$timer" ] && [ -x "$program" ] || { echo "sessions.sh: build $build with benchmarks first" >&2; exit 69; }

folder=$(mktemp -d)
weston_pid=
. "$here/../scripts/x_server.sh"
cleanup() {
    [ -z "$weston_pid" ] || { kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null || true; }
    x_server_stop
    rm -rf "$folder"
}
trap cleanup EXIT
cat > "$folder/minimal.tcl" <<'TCL'
wm title . Calculator
wm geometry . 330x475
pack [label .display -text 0 -anchor e] -fill x
TCL
# A home of the session's own: the desktop's settings (accessibility off,
# as a fresh user's) and the runtime folder.
mkdir -m 700 "$folder/home" "$folder/runtime"
export HOME=$folder/home XDG_CONFIG_HOME=$folder/home/config XDG_RUNTIME_DIR=$folder/runtime
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE WAYLAND_DISPLAY

for session in "${sessions[@]}"; do
    case $session in
        desktop)
            x_server_start --screen 1280x1024x24
            dbus-run-session -- "$0" --inside desktop "$runs" "$timer" "$program" \
                "$folder/minimal.tcl" 2> >(grep -v '^dbus-daemon\[' >&2)
            x_server_stop
            ;;
        wayland)
            weston --backend=headless-backend.so --xwayland --socket=bench-wayland \
                --idle-time=0 >"$folder/weston.log" 2>&1 &
            weston_pid=$!
            # Its log names XWayland's display once it listens (and goes on
            # at once, which ends the reading).
            display=$(timeout 60 tail -n +1 -f --pid="$weston_pid" "$folder/weston.log" |
                sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p;T;q' || true)
            [ -n "$display" ] || { echo "sessions.sh: weston did not start" >&2; cat "$folder/weston.log" >&2; exit 1; }
            WAYLAND_DISPLAY=bench-wayland DISPLAY=$display dbus-run-session -- \
                "$0" --inside wayland "$runs" "$timer" "$program" "$folder/minimal.tcl" \
                2> >(grep -v '^dbus-daemon\[' >&2)
            kill "$weston_pid"; wait "$weston_pid" 2>/dev/null || true
            weston_pid=
            ;;
        *) echo "sessions.sh: no session $session" >&2; exit 64 ;;
    esac
done
