#!/usr/bin/env bash
# x_server_test.sh X_SERVER: scripts/x_server.sh with a TMPDIR in which no
# folder can be made (it lies under a file, which stops root too) refuses to
# start: it says so, runs no command and writes none of the server's files
# elsewhere, such as /display and /log.
set -euo pipefail
x_server=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/file"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

already=()
for file in /display /log; do [[ -e $file ]] && already+=("$file"); done
status=0
TMPDIR=$work/file/tmp "$x_server" -- touch "$work/ran" 2>"$work/said" || status=$?
said=$(cat "$work/said")
((status != 0)) || fail "it started, with status 0"
[[ ! -e $work/ran ]] || fail "it ran the command"
[[ $said == *"x_server: "*"$work/file/tmp"* ]] || fail "it did not name the folder: $said"
for file in /display /log; do
    [[ " ${already[*]} " == *" $file "* || ! -e $file ]] || fail "it wrote $file"
done
((failed == 0)) && echo "x_server: an unusable TMPDIR stops the start, said and with nothing written"
exit "$failed"
