# The start that every session script shares, sourced by it with its
# arguments, the test program's command first, as "$@": a desktop of the
# session's own, on a display of its own, and the session's home in a
# folder of its own ($folder), as the place for everything its programs
# write (the desktop's settings through dconf, the accessibility bus's
# socket, the screen reader's and the speech server's settings), never the
# user's; and the mark that the test programs check before they run
# (tests/own_session.h). Listing the tests needs none of it: that runs the
# program here and now.
#
# The desktop is $desktop:
#   x       a fresh X server (scripts/x_server.sh). The launcher of the
#           accessibility bus writes the bus's address on its root window,
#           so none may be left from an earlier run.
#   weston  Debian's weston on its headless backend, which needs no GPU,
#           with XWayland for the calculator, an X program.
#   sway    sway on its headless backend, with XWayland: unlike weston's
#           headless backend, it has a seat, on which wtype types keys.
# On either Wayland desktop XWayland starts when the first X client
# connects. WAYLAND_DISPLAY and DISPLAY name the desktop from then on, and
# the session's D-Bus, started after this, hands them to the services it
# starts, as a desktop session does.
#
# Set $session_user to run the compositor as that user (sway refuses to run
# as root); the session's home is then theirs.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac

. "$(dirname "$0")/../scripts/x_server.sh"

# Generous, as the X server's: a machine busy with builds is slow to start
# a compositor.
own_session_patience=60
own_session_compositor=
own_session_keyboard=

own_session_stop() {
    if [ -n "$own_session_keyboard" ]; then
        kill "$own_session_keyboard" 2>/dev/null || true
        wait "$own_session_keyboard" 2>/dev/null || true
    fi
    if [ -n "$own_session_compositor" ]; then
        process_end "$own_session_compositor" "$own_session_patience" "own_session: the compositor"
        own_session_compositor=
    fi
    x_server_stop
    rm -rf "$folder"
}

# own_session_await WHAT TEST...: waits until the shell test TEST holds,
# while the compositor runs; on failure says so with its log and ends.
own_session_await() {
    own_session_what=$1
    shift
    own_session_deadline=$(($(date +%s) + own_session_patience))
    until "$@"; do
        if ! kill -0 "$own_session_compositor" 2>/dev/null; then
            echo "own_session: the compositor ended before $own_session_what: $(cat "$folder/compositor.log")" >&2
            exit 1
        fi
        if [ "$(date +%s)" -ge "$own_session_deadline" ]; then
            echo "own_session: no $own_session_what within $own_session_patience seconds: $(cat "$folder/compositor.log")" >&2
            exit 1
        fi
        sleep 0.05
    done
}

own_session_has_keyboard() {
    swaymsg --socket "$own_session_sway_socket" --type get_inputs 2>/dev/null |
        grep -q '"type": "keyboard"'
}

folder=$(mktemp -d)
trap own_session_stop EXIT
home=$folder/home
mkdir -m 700 "$home" "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" CALCULATOR_TEST_SESSION="$folder"
# The words that run a command as the session's user, with no capability.
as_session_user=
if [ -n "${session_user:-}" ]; then
    chmod 755 "$folder"
    chown -R "$session_user:$(id -gn "$session_user")" "$home"
    as_session_user="setpriv --reuid $session_user --regid $(id -gn "$session_user") --clear-groups --inh-caps -all"
fi

case $desktop in
    x)
        # An X desktop: a Wayland display around it would be taken for this.
        unset WAYLAND_DISPLAY
        x_server_start ;;
    weston)
        # Weston says the X display it listens on in its log. Its socket
        # goes where X servers put theirs, a folder that only X servers make
        # (weston 14 does not), and none may have run yet.
        [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
        weston --backend=headless-backend.so --xwayland --socket=wayland-0 --idle-time=0 \
            --log="$folder/compositor.log" >/dev/null 2>&1 &
        own_session_compositor=$!
        own_session_await "X display from weston" grep -qs 'xserver listening on display :' \
            "$folder/compositor.log"
        DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
            "$folder/compositor.log" | head -n 1)
        export DISPLAY WAYLAND_DISPLAY=wayland-0 ;;
    sway)
        # Sway names its displays and its socket to the commands it starts:
        # the first writes them down, once all are there. Its renderer draws
        # without a GPU.
        echo "exec echo \"\$WAYLAND_DISPLAY \$DISPLAY \$SWAYSOCK\" >$home/displays.new && mv $home/displays.new $home/displays" \
            >"$folder/sway.config"
        chmod a+r "$folder/sway.config"
        # shellcheck disable=SC2086 # no word, or those of setpriv
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
            $as_session_user sway --config "$folder/sway.config" >"$folder/compositor.log" 2>&1 &
        own_session_compositor=$!
        own_session_await "displays from sway" test -s "$home/displays"
        read -r WAYLAND_DISPLAY DISPLAY own_session_sway_socket <"$home/displays"
        rm "$home/displays"
        export WAYLAND_DISPLAY DISPLAY
        # The seat's keyboard, plugged in for the whole session as a
        # desktop's is: a virtual one that wtype holds while it reads what
        # to type from a pipe that stays open and silent. XWayland takes a
        # keyboard only from a seat that has one when it starts or one comes;
        # the keyboard of each wtype that types a key comes and goes faster
        # than XWayland takes it, and its keys would be lost.
        mkfifo "$folder/keyboard"
        # shellcheck disable=SC2086 # no word, or those of setpriv
        $as_session_user wtype - <"$folder/keyboard" >>"$folder/compositor.log" 2>&1 &
        own_session_keyboard=$!
        exec 9>"$folder/keyboard"
        own_session_await "keyboard on sway's seat" own_session_has_keyboard ;;
    *)
        echo "own_session: no desktop of the kind \"$desktop\"" >&2
        exit 2 ;;
esac
