#!/bin/sh
# suppressed_leaks.sh PROGRAM FILTER: in the sanitizer build, the leaks that
# tests/lsan.supp suppresses are the toolkit's own, kept once for the life
# of the process, so a run that makes many more windows suppresses no more
# of them than a short one. PROGRAM's tests named by FILTER run once and
# then three times over in one process, and the suppressed allocations of
# each run (LeakSanitizer's "Suppressions used" table) are compared: a leak
# of the program's own that a suppression hides, such as a font it never
# frees, grows with the windows made.
set -eu
program=$1
filter=$2

# The allocations that the suppressions took, summed over the table.
suppressed() {
    out=$(LSAN_OPTIONS="${LSAN_OPTIONS:-}:print_suppressions=1" \
        "$program" --gtest_filter="$filter" --gtest_repeat="$1" 2>&1) || {
        printf '%s\n' "$out" >&2
        echo "suppressed_leaks.sh: $program failed" >&2
        exit 1
    }
    printf '%s\n' "$out" | awk '
        /^Suppressions used:/ { table = 1; next }
        table && /^-+$/ { table = 0 }
        table && $1 ~ /^[0-9]+$/ { total += $1 }
        END { print total + 0 }'
}

short=$(suppressed 1)
long=$(suppressed 3)
echo "suppressed allocations: $short after one run, $long after three"
if [ "$long" -gt "$short" ]; then
    echo "suppressed_leaks.sh: the suppressed leaks grow with the windows made: a leak of the program's own is hidden" >&2
    exit 1
fi
