#!/usr/bin/env bash
# roots_test.sh: the locks of the roots that .ci/debian13 keeps
# (.ci/roots.sh), with runs at once on stand-in roots (a folder with one
# file) in a cache of the test's own. Each run holds its root, removes what
# no run holds, and then checks that its root is still whole; the test says
# when each run goes on from making or using its root, and waits for each
# state it expects, with a deadline.
set -euo pipefail
roots=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/roots.sh
work=$(mktemp -d)
declare -A pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait
    rm -rf "$work"
}
trap cleanup EXIT
patience=300  # seconds for each state waited for; they come at once

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# until_true WHAT COMMAND...: waits until COMMAND succeeds; false when the
# deadline comes first.
until_true() {
    local what=$1 deadline=$((SECONDS + patience))
    shift
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "waited ${patience}s for $what"
            return 1
        fi
        sleep 0.05
    done
}

# start ID NAME: starts the run ID on the root NAME. It tells its states in
# $control/ID.state (making, holding, ended STATUS) and waits at each of
# the first two for the test's word in $control/ID.go-making or ID.go-using
# ("on", or "fail" to make the making fail).
start() {
    local id=$1 name=$2
    bash -c '
        set -euo pipefail
        . "$1"
        cache=$2 control=$3 id=$4 name=$5 patience=$6
        trap roots_cleanup EXIT
        word() {  # waits for the test to say how to go on
            local deadline=$((SECONDS + patience))
            until [ -f "$control/$id.go-$1" ]; do
                [ "$SECONDS" -lt "$deadline" ] || exit 9
                sleep 0.05
            done
            [ "$(cat "$control/$id.go-$1")" = on ]
        }
        make() {
            echo "$id" >>"$control/makes"
            mkdir "$1"
            echo "$id" >"$1/made-by"
            echo making >"$control/$id.state"
            word making
        }
        root_hold "$cache" "$name" make
        roots_prune "$cache" "w*"
        echo holding >"$control/$id.state"
        word using
        # Still whole after the others did what they do meanwhile.
        [ -f "$cache/$name/made-by" ]
    ' run "$roots" "$cache" "$control" "$id" "$name" "$patience" >"$control/$id.out" 2>&1 &
    pids[$id]=$!
}

# say ID STAGE WORD: lets the run go on from making or using ("on"), or
# makes its making fail ("fail").
say() { echo "$3" >"$control/$1.go-$2"; }

in_state() { [ "$(cat "$control/$1.state" 2>/dev/null)" = "$2" ]; }

# waits ID: the run ID waits for a lock that another holds, as for a root's:
# one of its children, flock for a shared lock, runs on. (The kernel's list
# of locks cannot tell: in a process namespace it leaves out a lock whose
# taker has ended, as flock has once it took it.)
waits() {
    local stat pid ppid
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid _ 2>/dev/null <"$stat" || continue
        [ "$ppid" = "${pids[$1]}" ] || continue
        case " $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") " in
            *" flock "*" -s "*) return 0 ;;
        esac
    done
    return 1
}

# ended ID STATUS: the run ended with STATUS.
ended() {
    local status=0
    wait "${pids[$1]}" || status=$?
    unset "pids[$1]"
    [ "$status" -eq "$2" ] || fail "run $1 ended with status $status, not $2: $(cat "$control/$1.out")"
}

makes() { tr '\n' ' ' <"$control/makes" 2>/dev/null | sed 's/ $//'; }

# exists PATH... / absent PATH...: in the cache.
exists() { local p; for p; do [ -e "$cache/$p" ] || fail "$p is gone"; done; }
absent() { local p; for p; do [ ! -e "$cache/$p" ] || fail "$p is still there"; done; }
no_copies() {
    ! compgen -G "$cache/making-*" >/dev/null || fail "half made: $(ls "$cache")"
    ! compgen -G "$cache/removing-*" >/dev/null || fail "half removed: $(ls "$cache")"
}

# new_case DESCRIPTION: a cache and a control folder of the case's own.
new_case() {
    echo "case: $1"
    cache=$work/$RANDOM-cache control=$work/$RANDOM-control
    mkdir -p "$cache" "$control"
}

new_case "two runs at once need the same root: one makes it, the other waits and uses it"
start a w1
until_true "the first run to make the root" in_state a making
start b w1
until_true "the second run to wait for the root's lock" waits b
say a making on
until_true "both runs to hold the root" eval 'in_state a holding && in_state b holding'
say a using on
say b using on
ended a 0
ended b 0
[ "$(makes)" = a ] || fail "made by: $(makes)"
exists w1/made-by
no_copies

new_case "the run making a root fails: the run waiting for it makes it itself"
start a w1
until_true "the first run to make the root" in_state a making
start b w1
until_true "the second run to wait for the root's lock" waits b
say a making fail
until_true "the second run to make the root" in_state b making
say b making on
until_true "the second run to hold the root" in_state b holding
say b using on
ended a 1
ended b 0
[ "$(makes)" = "a b" ] || fail "made by: $(makes)"
[ "$(cat "$cache/w1/made-by")" = b ] || fail "w1 made by $(cat "$cache/w1/made-by")"
no_copies

new_case "a run on a new root removes only what no run holds"
# Left by runs that ended early: half made, half removed.
mkdir "$cache/making-w0-99" "$cache/removing-w0-98"
start a w1
say a making on
until_true "a run to hold the old root" in_state a holding
start m w3
until_true "a run to make another root" in_state m making
start b w2
say b making on
until_true "the new run to hold its root" in_state b holding
say b using on
ended b 0
exists w1/made-by w2/made-by "making-w3-${pids[m]}"
absent making-w0-99 removing-w0-98 w0.lock
# The maker, once its root is made, removes the root that no run holds now.
say m making on
until_true "the maker to hold its root" in_state m holding
exists w1/made-by w3/made-by
absent w2 w2.lock
say m using on
ended m 0
say a using on
ended a 0
# Once they ended, the next run removes the root it does not use, and its
# lock.
start c w3
say c using on
ended c 0
exists w3/made-by
absent w1 w1.lock
no_copies

exit "$failed"
