# Sourced by the CI scripts that try the installed program: it starts on
# the X server that DISPLAY names, its window maps, and it closes as a user
# closes it. Uses the caller's fail MESSAGE, its scratch folder $work and
# the source tree's $root (scripts/common.sh).

# Generous: a busy machine may take this long to start or end the program.
program_patience=60
program=
window=

# start_program COMMAND...: runs COMMAND (the program, or what runs it in
# a root of its own) in the background, with its output in
# $work/program.out and its PID in $program, and waits until a window
# titled "Calculator" maps: its ID in $window.
start_program() {
    [ -x "$work/close_window" ] ||
        cc -o "$work/close_window" "$root/.ci/close_window.c" $(pkg-config --cflags --libs x11)
    "$@" >"$work/program.out" 2>&1 &
    program=$!
    local deadline=$((SECONDS + program_patience))
    until window=$(xdotool search --onlyvisible --name '^Calculator$' 2>/dev/null | head -n 1) &&
        [ -n "$window" ]; do
        kill -0 "$program" 2>/dev/null ||
            fail "the program ended before a window titled Calculator mapped: $(cat "$work/program.out")"
        ((SECONDS < deadline)) ||
            fail "no window titled Calculator mapped within $program_patience seconds: $(cat "$work/program.out")"
        sleep 0.1
    done
}

# close_program: asks the window to close as a window manager does when
# its close button is clicked, waits for the program to end, and fails
# unless it ended with status 0 and printed nothing.
close_program() {
    "$work/close_window" "$window"
    timeout "$program_patience" tail --pid="$program" -f /dev/null ||
        fail "the program did not end within $program_patience seconds of its window's closing"
    local status=0
    wait "$program" || status=$?
    program=
    [ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.out")"
    [ ! -s "$work/program.out" ] || fail "the program printed: $(cat "$work/program.out")"
}

# end_program: for the caller's clean-up, ends the program if it still runs.
end_program() {
    if [ -n "$program" ]; then
        kill -KILL "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
        program=
    fi
}
