#!/bin/sh
# outside_session_test.sh TEST...: the test programs that need a desktop
# session of their own (made by accessibility_session.sh, orca_session.sh),
# started directly in a session that is not theirs, as a developer might
# start them in theirs, refuse to run, and leave that session as they found
# it: its accessibility bus launcher running, accessibility on in its
# settings (dconf), its bus's names and every file of its home (the speech
# server's configuration among them) unchanged. Listing their tests works
# there all the same. The session stands in for a user's: a private X
# server, a D-Bus session and a home of its own, all made here.
set -eu
if [ "${1:-}" != --in-session ]; then
    . "$(dirname "$0")/../scripts/x_server.sh"
    folder=$(mktemp -d)
    trap 'x_server_stop; rm -rf "$folder"' EXIT
    x_server_start
    home=$folder/home
    mkdir -m 700 "$home" "$home/runtime"
    mkdir -p "$home/config/speech-dispatcher" "$folder/elsewhere"
    export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" ELSEWHERE="$folder/elsewhere"
    unset CALCULATOR_TEST_SESSION
    # The user's own speech settings, which a test's would replace.
    printf 'AudioOutputMethod "pulse"\nDefaultModule espeak-ng\n' \
        >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
    status=0
    dbus-run-session -- "$0" --in-session "$@" || status=$?
    exit "$status"
fi
shift

# Every wait has this deadline; a test that refuses does so at once.
patience=300
call() { timeout "$patience" gdbus call --session --timeout "$patience" "$@" 2>&1; }

# A screen reader of the user's has switched accessibility on, and with it
# the accessibility bus's launcher.
gsettings set org.gnome.desktop.interface toolkit-accessibility true
call --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null

# The session as a test could change it. The launcher's process comes
# first: asking the launcher itself would start another in its place. The
# bus's names leave out dconf's own service, which may end when idle; what
# it keeps is among the files.
state() {
    echo "launcher: $(call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.Bus)"
    echo "accessibility: $(call --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled)"
    echo "setting: $(gsettings get org.gnome.desktop.interface toolkit-accessibility)"
    echo "names: $(call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | tr -d "()[]' " | tr , '\n' | grep -v -e '^:' -e '^ca\.desrt\.dconf$' | sort)"
    (cd "$HOME" && find . -type f -exec sha256sum {} + | sort -k 2)
}
before=$(state)
case $before in
    *"launcher: (uint32 "*"accessibility: (<true>,)"*"setting: true"*speechd.conf*) ;;
    *) echo "FAIL: the session was not made as a user's:"; echo "$before"; exit 1 ;;
esac

# How each program is started, by the environment it finds, and what it
# must say when it refuses.
failed=0
for test in "$@"; do
    while IFS='|' read -r environment said; do
        case_name="$(basename "$test") ${environment:-as started}"
        wrong=0
        status=0
        # shellcheck disable=SC2086 # the environment's words are env's arguments
        output=$(timeout "$patience" env $environment "$test" 2>&1) || status=$?
        if [ "$status" -ne 1 ]; then
            echo "FAIL: $case_name: exit status $status, not a refusal's (1)"
            wrong=1
        fi
        case $output in
            *"session of their own"*"$said"*) ;;
            *) echo "FAIL: $case_name: no refusal naming \"$said\""; wrong=1 ;;
        esac
        status=0
        listed=$(timeout "$patience" env $environment "$test" --gtest_list_tests 2>&1) || status=$?
        if [ "$status" -ne 0 ] || ! printf '%s\n' "$listed" | grep -q '^  [A-Za-z]'; then
            echo "FAIL: $case_name: listing the tests gave status $status: $listed"
            wrong=1
        fi
        after=$(state)
        if [ "$after" != "$before" ]; then
            echo "FAIL: $case_name changed the session; before:"
            echo "$before"
            echo "after:"
            echo "$after"
            before=$after
            wrong=1
        fi
        if [ "$wrong" -ne 0 ]; then
            echo "$output"
            failed=1
        else
            echo "ok: $case_name"
        fi
    done <<EOF
|CALCULATOR_TEST_SESSION is not set
-u XDG_CONFIG_HOME|XDG_CONFIG_HOME is not set
CALCULATOR_TEST_SESSION=$ELSEWHERE|XDG_CONFIG_HOME ($XDG_CONFIG_HOME) lies outside the session's folder
-u XDG_CONFIG_HOME CALCULATOR_TEST_SESSION=$ELSEWHERE|XDG_CONFIG_HOME is not set
EOF
done
exit "$failed"
