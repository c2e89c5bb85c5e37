#!/usr/bin/env bash
# Installs what is missing, configures and builds the five builds, runs every
# test of each, and prints a summary. Exits non-zero when any build or test
# fails.
#
#   scripts/run-tests.sh                  all five builds: linux asan windows fuzz tsan
#   scripts/run-tests.sh linux windows    only those
#
# Builds:  build/linux    native, RelWithDebInfo (tests, benchmarks built, not run)
#          build/asan     native, Debug, AddressSanitizer + UBSan
#          build/windows  mingw-w64 cross build, tests under wine64
#          build/tsan     native, ThreadSanitizer; builds and runs only the
#                         frame, gateway and multi-process tests (a report
#                         fails the test that made it)
#          build/fuzz     clang 14, libFuzzer + ASan + UBSan: every harness of
#                         fuzz/ runs on its corpus and then briefly
#                         (scripts/run-fuzz.sh --smoke NCL_FUZZ_SECONDS)
# Logs:    build/logs/{configure,build,test}-<build>.log
#
# Knobs (environment): NCL_JOBS (compile jobs per build, default nproc),
# NCL_TEST_JOBS (ctest -j for the native builds, default 8), NCL_WINE_JOBS
# (ctest -j under wine, default 6), NCL_CTEST_LIMIT (seconds one ctest run may
# take, default 1800), NCL_CTEST_ARGS (more ctest arguments, e.g. "-R frame/"),
# NCL_FUZZ_SECONDS (fuzzing time per harness after its corpus, default 20).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)

builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
    builds=(linux asan windows fuzz tsan)
fi
need_windows=0
for b in "${builds[@]}"; do
    case "$b" in
        linux|asan|tsan|fuzz) ;;
        windows) need_windows=1 ;;
        *) echo "unknown build '$b' (linux, asan, windows, tsan, fuzz)" >&2; exit 2 ;;
    esac
done

t0=$(date +%s)
if [ $need_windows = 1 ]; then
    scripts/setup.sh all || { echo "setup failed"; exit 1; }
else
    scripts/setup.sh linux || { echo "setup failed"; exit 1; }
fi

JOBS=${NCL_JOBS:-$(nproc)}
TEST_JOBS=${NCL_TEST_JOBS:-8}
WINE_JOBS=${NCL_WINE_JOBS:-6}
# A build's whole test run: the sanitizer build's, the longest, takes about
# 250 s alone on an idle 15-core machine and about 1,000 s beside twice the
# cores' busy loops and the other builds' tests; each test has its own limit.
CTEST_LIMIT=${NCL_CTEST_LIMIT:-1800}
read -r -a CTEST_EXTRA <<<"${NCL_CTEST_ARGS:-}"
LOGS=$ROOT/build/logs
mkdir -p "$LOGS"

configure_args() {
    case "$1" in
        linux) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
        asan) echo "-DCMAKE_BUILD_TYPE=Debug -DNCL_SANITIZE=ON -DNCL_BUILD_BENCH=OFF" ;;
        windows) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64-x86_64.cmake" ;;
        tsan) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCL_TSAN=ON -DNCL_BUILD_BENCH=OFF -DNCL_BUILD_EXAMPLES=OFF" ;;
        fuzz) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCL_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14" ;;
    esac
}
# The race build makes and runs only the tests whose faults are races.
TSAN_TARGETS=(test_frame test_gateway test_multiproc)
TSAN_TESTS='^(frame|gateway|multiproc)/'
# ThreadSanitizer cannot follow a library unloaded by dlclose.
TSAN_SKIP='(LibraryLifecycle|ProcessExit)\.Unload'
build_targets() {
    if [ "$1" = tsan ]; then printf -- '--target %s ' "${TSAN_TARGETS[@]}"; fi
}

# --- configure and build, all at once -------------------------------------------
declare -A build_rc build_secs
build_one() {
    local b=$1 start rc
    start=$(date +%s)
    # shellcheck disable=SC2046
    if cmake -S "$ROOT" -B "$ROOT/build/$b" -G Ninja $(configure_args "$b") >"$LOGS/configure-$b.log" 2>&1; then
        # shellcheck disable=SC2046
        cmake --build "$ROOT/build/$b" -j "$JOBS" $(build_targets "$b") >"$LOGS/build-$b.log" 2>&1
        rc=$?
    else
        rc=1
        cp "$LOGS/configure-$b.log" "$LOGS/build-$b.log"
    fi
    echo "$rc $(( $(date +%s) - start ))" >"$LOGS/build-$b.status"
}

echo "== building: ${builds[*]} (-j $JOBS each)"
pids=()
for b in "${builds[@]}"; do
    rm -f "$LOGS/build-$b.status"
    build_one "$b" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
for b in "${builds[@]}"; do
    read -r rc secs <"$LOGS/build-$b.status" 2>/dev/null || { rc=1; secs=0; }
    build_rc[$b]=$rc
    build_secs[$b]=$secs
    if [ "$rc" = 0 ]; then
        echo "-- build/$b built in ${secs}s"
        grep -E 'warning:' "$LOGS/build-$b.log" | sort -u | head -20 || true
    else
        echo "-- build/$b FAILED after ${secs}s; from $LOGS/build-$b.log:"
        if ! grep -E -A3 'error:|undefined reference|CMake Error|^FAILED:' "$LOGS/build-$b.log" \
                | grep -vE '^: && ' | head -60; then
            tail -30 "$LOGS/build-$b.log"
        fi
    fi
done

# --- wine: one prefix and one persistent wineserver for the whole run ---------
WINESERVER=/usr/lib/wine/wineserver64
WINE_PREFIX=$ROOT/build/windows/wineprefix
wineserver_started=0
stop_wineserver() {
    if [ $wineserver_started = 1 ]; then
        WINEPREFIX=$WINE_PREFIX "$WINESERVER" -k >/dev/null 2>&1 || true
        wineserver_started=0
    fi
}
trap stop_wineserver EXIT
trap 'stop_wineserver; exit 130' INT TERM

start_wine() {
    local start
    start=$(date +%s)
    # Makes the prefix when new (about 10 s), starts a wineserver that stays
    # until stop_wineserver, and wine's services from a program with no open
    # files of ours (see cmake/wine-run.sh).
    # It returns when the services have settled and a probe program ran.
    wineserver_started=1
    NCL_WINE_LINGER='' NCL_WINEPREFIX=$WINE_PREFIX "$ROOT/cmake/wine-run.sh" --init-only >/dev/null || return 1
    echo "-- wine prefix and wineserver ready in $(( $(date +%s) - start ))s"
}
WINE_RESTARTS=$LOGS/wine-restarts.log

# --- tests ----------------------------------------------------------------------
declare -A test_rc test_secs test_pass test_fail test_skip
# The tests a ctest log shows started and not ended.
still_running_tests() {
    local n
    for n in $(grep -oE '^ +Start +[0-9]+:' "$1" | tr -dc '0-9\n'); do
        grep -qE "Test +#$n:" "$1" && continue
        grep -E "^ +Start +$n:" "$1" | sed -E 's/^ +Start +[0-9]+: /  /'
    done
}
test_one() {
    local b=$1 jobs=$2 start rc
    start=$(date +%s)
    rm -f "$LOGS/ctest-$b.xml"
    if [ "$b" = fuzz ]; then
        # Every harness on its corpus, then a short run, all at once.
        # At the time limit the smoke names the harnesses still running.
        NCL_FUZZ_NO_BUILD=1 timeout --kill-after=30 "$CTEST_LIMIT" \
            "$ROOT/scripts/run-fuzz.sh" --smoke "${NCL_FUZZ_SECONDS:-20}" >"$LOGS/test-$b.log" 2>&1 </dev/null
        rc=$?
        if [ $rc = 124 ] || [ $rc = 137 ]; then
            echo "the fuzzing smoke stopped after ${CTEST_LIMIT}s (NCL_CTEST_LIMIT)" >>"$LOGS/test-$b.log"
        fi
        echo "$rc $(( $(date +%s) - start ))" >"$LOGS/test-$b.status"
        return
    fi
    (
        cd "$ROOT/build/$b" || exit 1
        if [ "$b" = windows ]; then
            # The session is ready: tests start their programs at once, and a
            # program that wine did not start is run once more (counted).
            export NCL_WINEPREFIX=$WINE_PREFIX NCL_WINE_READY=$WINE_PREFIX NCL_WINE_RESTART_LOG=$WINE_RESTARTS
        fi
        only=()
        [ "$b" = tsan ] && only=(-R "$TSAN_TESTS" -E "$TSAN_SKIP")
        exec timeout --kill-after=30 "$CTEST_LIMIT" \
            ctest --output-on-failure --no-tests=error -j "$jobs" \
                --output-junit "$LOGS/ctest-$b.xml" "${only[@]}" "${CTEST_EXTRA[@]}"
    ) >"$LOGS/test-$b.log" 2>&1 </dev/null
    rc=$?
    if [ $rc = 124 ] || [ $rc = 137 ]; then
        {
            echo "ctest stopped after ${CTEST_LIMIT}s (NCL_CTEST_LIMIT); the tests still running then:"
            still_running_tests "$LOGS/test-$b.log"
        } >>"$LOGS/test-$b.log"
    fi
    echo "$rc $(( $(date +%s) - start ))" >"$LOGS/test-$b.status"
}

junit_attr() {  # junit_attr FILE ATTR -> value of the first ATTR="N" (the <testsuite> element)
    grep -o "\b$2=\"[0-9]*\"" "$1" 2>/dev/null | head -1 | tr -dc '0-9'
}

echo "== testing"
tpids=()
tested=()
for b in "${builds[@]}"; do
    [ "${build_rc[$b]}" = 0 ] || continue
    jobs=$TEST_JOBS
    if [ "$b" = windows ]; then
        : >"$WINE_RESTARTS"
        start_wine || { echo "-- could not start wine"; build_rc[$b]=1; continue; }
        jobs=$WINE_JOBS
    fi
    test_one "$b" "$jobs" &
    tpids+=($!)
    tested+=("$b")
done
for p in "${tpids[@]}"; do wait "$p"; done
stop_wineserver

for b in "${tested[@]}"; do
    read -r rc secs <"$LOGS/test-$b.status" 2>/dev/null || { rc=1; secs=0; }
    test_rc[$b]=$rc
    test_secs[$b]=$secs
    if [ "$b" = fuzz ]; then
        # One "test" per harness: its line in the smoke run's summary.
        total=$(grep -cE '^-- [a-z_0-9]+: ' "$LOGS/test-$b.log" || true)
        failed=$(grep -cE '^-- [a-z_0-9]+: (FAILED|STILL RUNNING)' "$LOGS/test-$b.log" || true)
        skipped=0; disabled=0
    else
        total=$(junit_attr "$LOGS/ctest-$b.xml" tests)
        failed=$(junit_attr "$LOGS/ctest-$b.xml" failures)
        skipped=$(junit_attr "$LOGS/ctest-$b.xml" skipped)
        disabled=$(junit_attr "$LOGS/ctest-$b.xml" disabled)
    fi
    total=${total:-0}; failed=${failed:-0}; skipped=$(( ${skipped:-0} + ${disabled:-0} ))
    if [ "$rc" != 0 ] && [ "$failed" = 0 ]; then
        failed=1   # ctest itself failed (discovery, time limit): count the run as one failure
    fi
    passed=$(( total - failed - skipped ))
    [ $passed -lt 0 ] && passed=0
    test_pass[$b]=$passed
    test_fail[$b]=$failed
    test_skip[$b]=$skipped
    echo
    if [ "$b" = fuzz ]; then echo "================ fuzz build/$b ================"; else echo "================ ctest build/$b ================"; fi
    if [ "$rc" = 0 ]; then
        # Passing runs: the closing lines only (the full list is in the log).
        grep -vE '^ *[0-9]+/[0-9]+ Test +#|^ +Start +[0-9]+:' "$LOGS/test-$b.log" | tail -25
    else
        cat "$LOGS/test-$b.log"
    fi
done

# --- summary --------------------------------------------------------------------
echo
echo "================ summary ================"
status=0
sum_pass=0; sum_fail=0; sum_skip=0
printf '%-8s %-8s %7s   %-8s %7s %7s %7s %7s %8s\n' build build secs tests secs passed failed skipped restarts
sum_restarts=0
for b in "${builds[@]}"; do
    if [ "${build_rc[$b]}" != 0 ]; then
        status=1
        printf '%-8s %-8s %7s   %-8s\n' "$b" FAILED "${build_secs[$b]}" "not run"
        continue
    fi
    if [ "${test_rc[$b]:-1}" != 0 ]; then status=1; tstate=FAILED; else tstate=ok; fi
    restarts=0
    if [ "$b" = windows ] && [ -f "$WINE_RESTARTS" ]; then restarts=$(grep -c . "$WINE_RESTARTS" || true); fi
    printf '%-8s %-8s %7s   %-8s %7s %7s %7s %7s %8s\n' "$b" ok "${build_secs[$b]}" "$tstate" \
        "${test_secs[$b]:-0}" "${test_pass[$b]:-0}" "${test_fail[$b]:-0}" "${test_skip[$b]:-0}" "$restarts"
    sum_restarts=$(( sum_restarts + restarts ))
    sum_pass=$(( sum_pass + ${test_pass[$b]:-0} ))
    sum_fail=$(( sum_fail + ${test_fail[$b]:-0} ))
    sum_skip=$(( sum_skip + ${test_skip[$b]:-0} ))
done
echo "logs: build/logs/; whole run $(( $(date +%s) - t0 ))s"
if [ $status = 0 ]; then echo "result: all builds and tests passed"; else echo "result: FAILED"; fi
if [ "$sum_restarts" != 0 ]; then
    echo "wine did not start these programs at first (each ran once more):"
    sed 's/^/  /' "$WINE_RESTARTS"
fi
echo "total: $sum_pass passed, $sum_fail failed, $sum_skip skipped, $sum_restarts restarted"
exit $status
