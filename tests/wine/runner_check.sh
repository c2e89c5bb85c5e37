#!/usr/bin/env bash
# Checks cmake/wine-run.sh on the probe program, in both of its ways to run a
# program (plain, and with NCL_WINE_RESTART_LOG as scripts/run-tests.sh sets it):
#   runner_check.sh WINE_RUN PROBE exits     a normal program keeps its exit code and output
#   runner_check.sh WINE_RUN PROBE crashes   a program that crashed fails, with a line saying so
set -u
wine_run=$1
probe=$2
what=$3
failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*"
    echo "-- stdout:"; cat "$tmp/out"
    echo "-- stderr:"; cat "$tmp/err"
    failures=$((failures + 1))
}

# run MODE ARGS...: the probe under the runner; sets rc, output in $tmp/out, $tmp/err.
run() {
    local mode=$1
    shift
    if [ "$mode" = restart-log ]; then
        NCL_WINE_RESTART_LOG=$tmp/restarts timeout 60 "$wine_run" "$probe" "$@" >"$tmp/out" 2>"$tmp/err"
    else
        (unset NCL_WINE_RESTART_LOG; timeout 60 "$wine_run" "$probe" "$@" >"$tmp/out" 2>"$tmp/err")
    fi
    rc=$?
}

for mode in plain restart-log; do
    case "$what" in
        exits)
            for code in 0 3; do
                run "$mode" exit "$code"
                [ "$rc" = "$code" ] || fail "$mode: exit $code ended with $rc"
                grep -q '^probe: out' "$tmp/out" || fail "$mode: exit $code: stdout lost"
                grep -q '^probe: err' "$tmp/err" || fail "$mode: exit $code: stderr lost"
                ! grep -q 'wine-run.sh' "$tmp/err" || fail "$mode: exit $code: the runner added a line"
            done
            ;;
        crashes)
            for how in crash-in-main crash-at-exit; do
                run "$mode" "$how"
                if [ "$rc" = 0 ] || [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
                    fail "$mode: $how ended with $rc (124: still running after 60 s)"
                fi
                grep -q '^wine-run.sh: the program crashed' "$tmp/err" || fail "$mode: $how: no line about the crash"
            done
            ;;
        *)
            echo "unknown check '$what'"
            exit 2
            ;;
    esac
done
[ -s "$tmp/restarts" ] && fail "a program was run twice: $(cat "$tmp/restarts")"
[ $failures = 0 ] && echo "ok: $what"
exit $((failures != 0))
