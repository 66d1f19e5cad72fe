#!/usr/bin/env bash
# Where the program's start-up goes: runs it RUNS times (default 10) under
# `perf record` with call graphs, stops each run once the window has long
# been shown (it is idle by then, so the samples are the start-up), and
# prints the average share of the sampled CPU time spent inside each phase.
# Start-up is CPU-bound (its CPU time is within a millisecond or two of the
# time to the mapped window), so the shares apply to that time too.
# Phases nest: a line includes those indented under it.
#
# Usage: bench/startup_profile.sh PROGRAM [RUNS]
# Needs perf (Debian package linux-perf) and, without DISPLAY, Xvfb (xvfb).
set -euo pipefail

program=${1:?usage: startup_profile.sh PROGRAM [RUNS]}
runs=${2:-10}
if [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../scripts/x_server.sh" --screen 1280x1024x24 -- "$0" "$@"
fi
command -v perf >/dev/null || { echo "startup_profile.sh: needs perf (linux-perf)" >&2; exit 69; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for ((i = 1; i <= runs; i++)); do
    timeout -s INT 1 perf record -q -F 5000 --call-graph dwarf,32768 -o "$data/$i.data" \
        -- "$program" >/dev/null 2>&1 || true
done

# Inclusive share of each function, averaged over the runs, for the
# functions that open each phase.
for file in "$data"/*.data; do
    perf report -i "$file" --stdio --children -g none --sort sym 2>/dev/null |
        awk '/^ *[0-9.]+%/ {share = $1; sub("%", "", share); $1 = $2 = $3 = ""; sub(/^ +/, ""); print share "\t" $0}'
done | awk -F'\t' -v runs="$runs" '
    BEGIN {
        n = split("_dl_start|main|Calculator::Calculator|Tcl_CreateInterp|TkpOpenDisplay|" \
                  "XOpenDisplay|_XimLocalOpenIM|(anonymous namespace)::load_tk_library|" \
                  "density::read|Tk_AllocFontFromObj|Tk_MainLoop", order, "|")
        name["_dl_start"] = "shared libraries loaded and linked, before main"
        name["main"] = "main"
        name["Calculator::Calculator"] = "  Calculator(): the toolkit and the window"
        name["Tcl_CreateInterp"] = "    the Tcl interpreter"
        name["TkpOpenDisplay"] = "    X connection (in Tk_Init)"
        name["XOpenDisplay"] = "      the connection itself"
        name["_XimLocalOpenIM"] = "      the input method: Xlib reads the compose table"
        name["(anonymous namespace)::load_tk_library"] = "    Tk library scripts: tk.tcl, button.tcl"
        name["density::read"] = "    the density of the screen: Xft.dpi, or its size"
        name["Tk_AllocFontFromObj"] = "    fonts: fontconfig set-up and matching, Xft"
        name["Tk_MainLoop"] = "  event loop to the mapped window: layout, drawing"
    }
    { share[$2] += $1 }
    END {
        printf "share of start-up CPU, average of %d runs\n", runs
        for (i = 1; i <= n; i++) printf "%6.1f%%  %s\n", share[order[i]] / runs, name[order[i]]
    }'
