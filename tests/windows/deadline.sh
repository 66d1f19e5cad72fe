# Waits on Windows programs with a deadline, for the tests that run them
# under Wine (sourced; the sourcing script defines `fail` and `work`, a
# folder of its own). A program that waits for an answer nobody gives (a
# message box in silent mode) would hold the test, and CI, until CI's own
# limit: past $patience seconds the wait ends, the program is stopped and
# the test fails, saying what it waited for.
patience=${patience:-120}
# Where the failure is said, whatever the waiting command's output is
# redirected to.
exec {deadline_stderr}>&2

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

# Runs COMMAND... (after WHAT it waits for, in words) and returns its
# status; past $patience seconds, stops it (the scripts' one deadline,
# `within`) and fails.
within_patience() {
    local what=$1 status=0
    shift
    within "$patience" "$what" "$@" || status=$?
    if ((status == 124 || status == 137)); then
        fail "gave up after $patience s waiting for $what" 2>&"$deadline_stderr"
    fi
    return "$status"
}

# Runs a Windows command line as written (Wine would quote the arguments
# that bash passes, and the uninstaller's _?= must stay unquoted), within
# the deadline; returns its exit code.
run() {
    printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$work/run.bat"
    local status=0
    within_patience "$1" wine cmd /c "$(winepath -w "$work/run.bat")" </dev/null >/dev/null 2>&1 ||
        status=$?
    return $status
}
