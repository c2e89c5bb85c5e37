#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64 (the CMake
# CROSSCOMPILING_EMULATOR of cmake/mingw-w64-x86_64.cmake).
#
#   wine-run.sh PROGRAM.exe [ARGS...]
#   wine-run.sh --init-only [PATH IN THE BUILD DIR]   make the prefix, start wine's services
#
# The wine prefix is <build dir>/wineprefix, the build dir being the nearest
# folder above the program that holds CMakeCache.txt; NCL_WINEPREFIX overrides
# it (a per-run prefix). A fresh prefix is made once, under a lock, so that
# parallel ctest jobs do not race to create it.
#
# Wine's services (services.exe, winedevice.exe, ...) start with the first
# program of a wineserver session and inherit that program's open files. When
# that program is a test under ctest, the services hold ctest's output pipes
# and ctest waits for them until its time-out. So, when no services run for
# the prefix, this script first starts them from a warm-up program whose files
# are /dev/null, with a wineserver that lingers NCL_WINE_LINGER seconds (60)
# after its last program (NCL_WINE_LINGER= empty: until stopped with
# wineserver -k). scripts/run-tests.sh starts one such persistent server per
# run that way and stops it at the end.
set -eu

WINE64=${NCL_WINE64:-/usr/lib/wine/wine64}
WINESERVER=${NCL_WINESERVER:-/usr/lib/wine/wineserver64}
if [ ! -x "$WINE64" ] || [ ! -x "$WINESERVER" ]; then
    echo "wine-run.sh: $WINE64 or $WINESERVER not found (apt-get install wine64)" >&2
    exit 127
fi
init_only=0
if [ "${1:-}" = "--init-only" ]; then
    init_only=1
    shift
fi

find_build_dir() {
    d=$1
    while [ -n "$d" ] && [ "$d" != "/" ]; do
        if [ -f "$d/CMakeCache.txt" ]; then
            echo "$d"
            return 0
        fi
        d=$(dirname "$d")
    done
    return 1
}

if [ -n "${NCL_WINEPREFIX:-}" ]; then
    prefix=$NCL_WINEPREFIX
else
    prog_dir=$(cd "$(dirname "${1:-./x}")" 2>/dev/null && pwd || pwd)
    build_dir=$(find_build_dir "$prog_dir" || find_build_dir "$(pwd)" || true)
    if [ -z "$build_dir" ]; then
        echo "wine-run.sh: cannot find the build dir of '${1:-}'; set NCL_WINEPREFIX" >&2
        exit 2
    fi
    prefix=$build_dir/wineprefix
fi

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Runs "$@" with only /dev/null open: nothing it starts can hold our files.
run_detached() {
    (
        for fd in /proc/$BASHPID/fd/*; do
            n=${fd##*/}
            if [ "$n" -gt 2 ] 2>/dev/null; then
                eval "exec $n>&-" 2>/dev/null || true
            fi
        done
        exec "$@" </dev/null >/dev/null 2>&1
    )
}

services_running() {
    for comm in /proc/[0-9]*/comm; do
        read -r name <"$comm" 2>/dev/null || continue
        [ "$name" = services.exe ] || continue
        env_file=${comm%/comm}/environ
        if tr '\0' '\n' <"$env_file" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            return 0
        fi
    done
    return 1
}

mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/.ncl-ready" ] || ! services_running; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ncl-ready" ]; then
            run_detached "$WINE64" wineboot --init || true
            # wineboot returns before the prefix is settled: a program started
            # right away fails silently. Wait until its wineserver ends.
            run_detached timeout 60 "$WINESERVER" -w || true
            if [ -f "$WINEPREFIX/system.reg" ]; then
                touch "$WINEPREFIX/.ncl-ready"
            fi
        fi
        if [ -f "$WINEPREFIX/.ncl-ready" ] && ! services_running; then
            # Fails harmlessly when a server of this prefix already runs.
            run_detached "$WINESERVER" -p"${NCL_WINE_LINGER-60}" || true
            run_detached "$WINE64" cmd.exe /c exit || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ "$init_only" = 1 ]; then
    [ -f "$WINEPREFIX/.ncl-ready" ] || { echo "wine-run.sh: could not make the wine prefix $WINEPREFIX" >&2; exit 1; }
    echo "$WINEPREFIX"
    exit 0
fi

exec "$WINE64" "$@"
