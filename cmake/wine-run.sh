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
#
# A fresh prefix counts as made only once wineboot's whole session has ended
# (a program started while it still settles fails without a word), and
# `--init-only` returns only when wine's services have all started and a
# probe program has run and printed. NCL_WINE_READY=<prefix> (set by
# scripts/run-tests.sh after `--init-only`) makes later calls skip every
# check and start the program at once: no test starts wine's services, or
# scans for them, while the first tests start.
#
# NCL_WINE_RESTART_LOG=<file>: a program that ends with an error having printed
# nothing at all never reached main() (wine did not start it); it is run once
# more and a line is added to the file. A program that printed anything is
# never run again.
#
# Wine's desktop process (explorer.exe /desktop) starts with the first program
# of the session that needs the desktop (a window, a console with a window)
# and inherits that program's open files, ctest's output pipe among them; it
# stays while any program uses the desktop, so that program's test would end
# only when the desktop next closes. A persistent session (NCL_WINE_LINGER=
# empty, as scripts/run-tests.sh starts it) therefore starts the desktop
# itself, from a program with no files of ours, beside a program that uses the
# desktop until the session is stopped (a cmd.exe waiting on a pipe that ends
# with the wineserver).
#
# A program that crashed fails. Wine's crash debugger is turned off in the
# prefix (it ended crashed programs with exit code 0, or hung under load), so a
# crash ends the program at once with the exception's code; and a program whose
# stderr shows wine's crash report ("wine: Unhandled page fault ...", also from
# a child program that shares it) ends with an error whatever its exit code,
# after a line saying so. stdout passes straight through; stderr through a
# copy that is read once the program has ended.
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

# The same, with the output into a file (never a pipe that a service could
# keep open).
run_detached_to() {
    local out=$1
    shift
    (
        for fd in /proc/$BASHPID/fd/*; do
            n=${fd##*/}
            if [ "$n" -gt 2 ] 2>/dev/null; then
                eval "exec $n>&-" 2>/dev/null || true
            fi
        done
        exec "$@" </dev/null >"$out" 2>&1
    )
}

# Processes come and go while /proc is read: a vanished one is skipped quietly.
of_prefix() {  # of_prefix PID: true when the process runs in our prefix
    { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"
}

services_running() {
    for comm in /proc/[0-9]*/comm; do
        { read -r name <"$comm"; } 2>/dev/null || continue
        [ "$name" = services.exe ] || continue
        pid=${comm#/proc/}
        if of_prefix "${pid%/comm}"; then
            return 0
        fi
    done
    return 1
}

# The wine programs of our prefix, as one line.
prefix_programs() {
    for comm in /proc/[0-9]*/comm; do
        { read -r name <"$comm"; } 2>/dev/null || continue
        case "$name" in *.exe) ;; *) continue ;; esac
        pid=${comm#/proc/}
        pid=${pid%/comm}
        if of_prefix "$pid"; then printf '%s:%s ' "$pid" "$name"; fi
    done
}

# Starts the desktop and its user for the session (see above).
start_desktop() {
    local tries=0 want=cmd.exe
    run_detached bash -c '"$1" -w | "$2" cmd.exe /c "set /p x="' - "$WINESERVER" "$WINE64" &
    while [ $tries -lt 80 ]; do
        if [[ "$(prefix_programs)" == *$want* ]]; then
            [ $want = explorer.exe ] && return 0
            run_detached "$WINE64" explorer.exe /desktop &
            want=explorer.exe
        fi
        tries=$((tries + 1))
        sleep 0.25
    done
    echo "wine-run.sh: wine's desktop did not start; the first test that needs it starts it" >&2
}

# Waits until services.exe runs and the set of our wine programs has not
# changed for a second (services.exe starts the other services one by one).
wait_services_settled() {
    local tries=0 stable=0 last="" now
    while [ $tries -lt 120 ]; do
        tries=$((tries + 1))
        now=$(prefix_programs)
        if [ "$now" = "$last" ] && [[ "$now" == *services.exe* ]]; then
            stable=$((stable + 1))
            [ $stable -ge 4 ] && return 0
        else
            stable=0
        fi
        last=$now
        sleep 0.25
    done
    return 1
}

# A program must start and print before the session counts as ready.
probe_program() {
    local out=$WINEPREFIX.probe i
    for i in 1 2 3 4 5; do
        rm -f "$out"
        run_detached_to "$out" "$WINE64" cmd.exe /c echo ncl-wine-ready || true
        if grep -q ncl-wine-ready "$out" 2>/dev/null; then
            rm -f "$out"
            return 0
        fi
        sleep 1
    done
    rm -f "$out"
    return 1
}

mkdir -p "$(dirname "$WINEPREFIX")"
# Wine's crash debugger: none (the command cannot start, so a crash ends the
# program with the exception's code). Set once in a prefix and again at every
# --init-only, as an older prefix still has the debugger.
NO_DEBUGGER_MARK=$WINEPREFIX/.ncl-no-crash-debugger
turn_off_crash_debugger() {
    run_detached "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d ncl-no-crash-debugger /f && touch "$NO_DEBUGGER_MARK"
}

if [ "${NCL_WINE_READY:-}" != "$WINEPREFIX" ] &&
        { [ "$init_only" = 1 ] || [ ! -f "$WINEPREFIX/.ncl-ready" ] || [ ! -f "$NO_DEBUGGER_MARK" ] ||
          ! services_running; }; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ncl-ready" ]; then
            run_detached "$WINE64" wineboot --init || true
            # wineboot returns before the prefix is settled: a program started
            # right away fails silently. Wait until its whole session, and so
            # its wineserver, has ended; a session still running after the
            # limit leaves the prefix unready rather than half made.
            if run_detached timeout 300 "$WINESERVER" -w && [ -f "$WINEPREFIX/system.reg" ]; then
                touch "$WINEPREFIX/.ncl-ready"
            fi
        fi
        if [ -f "$WINEPREFIX/.ncl-ready" ] && ! services_running; then
            # Fails harmlessly when a server of this prefix already runs.
            run_detached "$WINESERVER" -p"${NCL_WINE_LINGER-60}" || true
            run_detached "$WINE64" cmd.exe /c exit || true
            [ -n "${NCL_WINE_LINGER-60}" ] || start_desktop
        fi
        if [ -f "$WINEPREFIX/.ncl-ready" ] && { [ "$init_only" = 1 ] || [ ! -f "$NO_DEBUGGER_MARK" ]; }; then
            turn_off_crash_debugger || { echo "wine-run.sh: cannot turn off wine's crash debugger" >&2; exit 1; }
        fi
        if [ "$init_only" = 1 ] && [ -f "$WINEPREFIX/.ncl-ready" ]; then
            wait_services_settled || { echo "wine-run.sh: wine's services did not settle" >&2; exit 1; }
            probe_program || { echo "wine-run.sh: wine starts no program in $WINEPREFIX" >&2; exit 1; }
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ "$init_only" = 1 ]; then
    [ -f "$WINEPREFIX/.ncl-ready" ] || { echo "wine-run.sh: could not make the wine prefix $WINEPREFIX" >&2; exit 1; }
    echo "$WINEPREFIX"
    exit 0
fi

out=$(mktemp "${TMPDIR:-/tmp}/ncl-wine-out.XXXXXX")
err=$(mktemp "${TMPDIR:-/tmp}/ncl-wine-err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
    : >"$out"
    : >"$err"
    # The copy of stderr is made by this shell (so that it can wait for the
    # copy to end before reading it), and only the program writes to it.
    exec 3> >(tee -a "$err" >&2)
    err_copy=$!
    set +e
    if [ -n "${NCL_WINE_RESTART_LOG:-}" ]; then
        "$WINE64" "$@" 2>&3 3>&- | tee -a "$out" 3>&-
        rc=${PIPESTATUS[0]}
    else
        "$WINE64" "$@" 2>&3 3>&-
        rc=$?
    fi
    exec 3>&-
    wait "$err_copy" 2>/dev/null
    set -e
    crash=$(grep -a -m1 -E '^wine: (Unhandled|.*starting debugger)' "$err" || true)
    if [ -n "$crash" ]; then
        echo "wine-run.sh: the program crashed (exit code $rc): $crash" >&2
        [ "$rc" != 0 ] || rc=1
        exit "$rc"
    fi
    if [ -z "${NCL_WINE_RESTART_LOG:-}" ] || [ "$rc" = 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ $attempt = 2 ]; then
        exit "$rc"
    fi
    printf '%s\n' "$*" >>"$NCL_WINE_RESTART_LOG"
done
