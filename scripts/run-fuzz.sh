#!/usr/bin/env bash
# The fuzzing build (build/fuzz: clang 14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and its campaigns.
#
#   scripts/run-fuzz.sh [SECONDS] [HARNESS...]   a campaign of SECONDS (default 3600)
#                                                per harness, all named ones at once
#   scripts/run-fuzz.sh --smoke [SECONDS]        CI's short run: every harness on its
#                                                corpus (each input once), then SECONDS
#                                                (default 20) of fuzzing each, all at once
#   scripts/run-fuzz.sh --merge [HARNESS...]     no fuzzing: each named corpus merged
#                                                afresh (below) with what a campaign left
#   scripts/run-fuzz.sh --coverage [HARNESS...]  line coverage of src/ by the
#                                                committed corpora, per folder
#   scripts/run-fuzz.sh --measure SECONDS [HARNESS...]
#                                                the custom mutator side by side:
#                                                each harness from its committed
#                                                corpus with and without it
#                                                (NCL_FUZZ_MUTATOR=0), four runs
#                                                at a time, nothing merged; prints
#                                                the coverage features each run
#                                                added after the corpus was loaded
#                                                (NCL_MEASURE_BIN: the harnesses of
#                                                another folder, e.g. a copy)
#
# A campaign starts from the committed corpus fuzz/corpus/NAME and writes new
# inputs to build/fuzz/corpus/NAME. At its end (and with --merge) the committed
# corpus is merged afresh: libFuzzer's merge (-merge=1) of the committed and
# the new inputs into an empty directory keeps the smallest set that has
# their coverage, and that set replaces fuzz/corpus/NAME; commit the change.
# fuzz/NAME.flags holds a harness's own libFuzzer flags (slow harnesses start
# at their full input length). Crashes and broken properties land in build/fuzz/findings/NAME/ and the
# log in build/fuzz/logs/NAME.log; a harness that found something ends
# non-zero, and so does this script.
#
# Knobs: NCL_JOBS (compile jobs, default nproc), NCL_FUZZ_RSS_MB (memory
# limit per harness, default 2048), NCL_FUZZ_TIMEOUT (seconds one input may
# take, default 20), NCL_FUZZ_NO_BUILD (set: run the harnesses as built),
# NCL_FUZZ_KEEP_GOING (set: a campaign goes on after a finding).
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)
BUILD=$ROOT/build/fuzz

smoke=0
merge_only=0
coverage=0
measure=0
if [ "${1:-}" = --measure ]; then
    measure=1
    shift
    seconds=${1:-600}
    shift || true
elif [ "${1:-}" = --merge ]; then
    merge_only=1
    seconds=0
    shift
elif [ "${1:-}" = --coverage ]; then
    coverage=1
    shift
elif [ "${1:-}" = --smoke ]; then
    smoke=1
    shift
    seconds=${1:-20}
    shift || true
else
    seconds=${1:-3600}
    shift || true
fi
JOBS=${NCL_JOBS:-$(nproc)}
RSS=${NCL_FUZZ_RSS_MB:-2048}
TIMEOUT=${NCL_FUZZ_TIMEOUT:-20}

for tool in clang-14 clang++-14; do
    command -v $tool >/dev/null || { echo "run-fuzz: $tool is missing (scripts/setup.sh fuzz installs it)" >&2; exit 1; }
done

mkdir -p "$BUILD/logs"
if [ $coverage = 1 ]; then
    :  # build/fuzz-cov instead, below
elif [ -n "${NCL_FUZZ_NO_BUILD:-}" ]; then
    :  # the harnesses as they are built
elif ! cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCL_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >"$BUILD/logs/configure.log" 2>&1; then
    cat "$BUILD/logs/configure.log"; exit 1
fi
if [ $coverage = 0 ] && [ -z "${NCL_FUZZ_NO_BUILD:-}" ] && ! cmake --build "$BUILD" -j "$JOBS" >"$BUILD/logs/build.log" 2>&1; then
    grep -E -A3 'error:|undefined reference|^FAILED:' "$BUILD/logs/build.log" | head -60
    exit 1
fi

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ] && [ $coverage = 0 ]; then
    mapfile -t harnesses <"$BUILD/fuzz-harnesses.txt"
fi

# A small quarantine: a long campaign otherwise fills its memory limit with
# freed blocks kept for use-after-free reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A harness process leaves its named objects in /dev/shm under its prefix
# "nclf<pid>_" (a process that ends does not remove them, and libFuzzer's
# merge runs in a child process): remove those of processes that are gone.
sweep_objects() {
    local f pid
    for f in /dev/shm/nclf*_*; do
        [ -e "$f" ] || continue
        pid=${f#/dev/shm/nclf}
        pid=${pid%%_*}
        case "$pid" in ''|*[!0-9]*) continue ;; esac
        kill -0 "$pid" 2>/dev/null || rm -f "$f"
    done
    return 0
}

# Runs one fuzzer command in the background, waits for it and sweeps its objects.
fuzz_cmd() {
    "$@" &
    local pid=$! rc
    wait $pid
    rc=$?
    sweep_objects
    return $rc
}

coverage_mode() {
    # build/fuzz-cov: the harnesses with source-based coverage and no
    # sanitizers; each replays its corpus once into a profile of its own, and
    # llvm-cov sums the lines of src/ per folder and for the whole library.
    COV=$ROOT/build/fuzz-cov
    for tool in clang-14 clang++-14 llvm-profdata-14 llvm-cov-14 python3; do
        command -v $tool >/dev/null || { echo "run-fuzz: $tool is missing" >&2; exit 1; }
    done
    mkdir -p "$COV/logs"
    if [ -z "${NCL_FUZZ_NO_BUILD:-}" ]; then
        cmake -S "$ROOT" -B "$COV" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNCL_FUZZ=ON -DNCL_FUZZ_COVERAGE=ON \
            -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >"$COV/logs/configure.log" 2>&1 ||
            { cat "$COV/logs/configure.log"; exit 1; }
        cmake --build "$COV" -j "${NCL_JOBS:-$(nproc)}" >"$COV/logs/build.log" 2>&1 ||
            { grep -E -A3 'error:|^FAILED:' "$COV/logs/build.log" | head -40; exit 1; }
    fi
    harnesses=("$@")
    [ ${#harnesses[@]} -gt 0 ] || mapfile -t harnesses <"$COV/fuzz-harnesses.txt"
    rm -rf "$COV/profiles"; mkdir -p "$COV/profiles"
    objects=()
    local running=0
    for h in "${harnesses[@]}"; do
        [ -x "$COV/bin/fuzz_$h" ] || { echo "no harness fuzz_$h" >&2; exit 2; }
        objects+=(-object "$COV/bin/fuzz_$h")
        [ -d "$ROOT/fuzz/corpus/$h" ] || continue
        more=()
        if [ -f "$ROOT/fuzz/$h.flags" ]; then read -r -a more <"$ROOT/fuzz/$h.flags"; fi
        # Four at a time; a finding aborts its process and loses its profile.
        ( LLVM_PROFILE_FILE="$COV/profiles/$h-%p.profraw" fuzz_cmd nice "$COV/bin/fuzz_$h" -runs=0 -timeout=60 \
              "${more[@]}" "$ROOT/fuzz/corpus/$h" >"$COV/logs/$h.log" 2>&1 ||
              echo "-- $h: its corpus did not pass, see $COV/logs/$h.log" ) &
        running=$((running + 1))
        if [ $running -ge "${NCL_COV_JOBS:-4}" ]; then wait -n; running=$((running - 1)); fi
    done
    wait
    llvm-profdata-14 merge -sparse "$COV"/profiles/*.profraw -o "$COV/corpus.profdata" || exit 1
    llvm-cov-14 export -summary-only -instr-profile="$COV/corpus.profdata" "${objects[@]:1}" \
        >"$COV/coverage.json" || exit 1
    python3 - "$COV/coverage.json" "$ROOT/src/" <<'PY'
import collections, json, os, sys
data, src = json.load(open(sys.argv[1])), sys.argv[2]
per = collections.defaultdict(lambda: [0, 0])
for f in data["data"][0]["files"]:
    name = os.path.normpath(f["filename"])
    if not name.startswith(src):
        continue
    rel = name[len(src):]
    folder = "src/" + (rel.split("/")[0] if "/" in rel else ".")
    lines = f["summary"]["lines"]
    per[folder][0] += lines["covered"]
    per[folder][1] += lines["count"]
shares = []
for folder in sorted(per):
    hit, total = per[folder]
    shares.append(100.0 * hit / total if total else 100.0)
    print(f"{folder:24} {hit:6}/{total:<6} {shares[-1]:5.1f}%")
hit = sum(v[0] for v in per.values()); total = sum(v[1] for v in per.values())
print(f"{'library':24} {hit:6}/{total:<6} {100.0 * hit / max(total, 1):5.1f}%")
print(f"{'mean of the folders':24} {'':13} {sum(shares) / max(len(shares), 1):5.1f}%")
PY
    echo "-- per file: llvm-cov-14 report -instr-profile=$COV/corpus.profdata ${objects[*]:1}"
    echo "-- lines:    llvm-cov-14 show -instr-profile=$COV/corpus.profdata ${objects[*]:1} -name-regex=FUNCTION"
    return 0
}

# The smoke: libFuzzer executes every committed input once as it loads them
# (a finding among them ends the run), then fuzzes from them until its stop
# file has content, SECONDS after its corpus is in. New inputs go to a folder
# of the smoke's own, emptied each time, so a run loads nothing but the
# committed corpus. A corpus that takes minutes to replay is dealt into parts
# (SMOKE_PARTS), each replayed and fuzzed from by a process of its own, all at
# once: every committed input still runs once, in a fraction of the time.
# (Replayed in one process at a load average of 45 to 70: node_open about a
# second an input, 512 of its 1,472 in 15 minutes; sequences 480 s, gateway
# and adversary 300 s, the others under 240 s.)
declare -A SMOKE_PARTS=([node_open]=8 [sequences]=3 [gateway]=2 [adversary]=2)

# smoke_part NAME SEEDS NEW TAG: one process; TAG.status gets "rc replayed total".
smoke_part() {
    local name=$1 seeds=$2 fresh=$3 tag=$4 started inited=0 watcher rc
    local log=$tag.log stop=$tag.stop
    rm -f "$stop" "$tag.replayed"
    started=$(date +%s)
    : >"$log"
    (
        until grep -aq 'INITED' "$log"; do sleep 1; done
        echo "replayed $(( $(date +%s) - started ))" >"$tag.replayed"
        sleep "$seconds"
        echo stop >"$stop"
    ) &
    watcher=$!
    fuzz_cmd "$BUILD/bin/fuzz_$name" "${common[@]}" -stop_file="$stop" "$fresh" "$seeds" >"$log" 2>&1
    rc=$?
    kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null
    [ -f "$tag.replayed" ] && read -r _ inited <"$tag.replayed"
    echo "$rc $inited $(( $(date +%s) - started ))" >"$tag.status"
}

smoke_one() {
    local name=$1 seeds=$ROOT/fuzz/corpus/$1 base=$BUILD/smoke/$1 logs=$BUILD/logs
    local parts=${SMOKE_PARTS[$1]:-1} k i=0 f rc=0 replayed=0 secs=0 r a b
    rm -rf "$base" "$logs/$name".part*
    for k in $(seq 1 "$parts"); do mkdir -p "$base/new$k"; done
    if [ "$parts" -gt 1 ]; then
        # The committed inputs dealt in turn into the parts (links, no copies).
        for k in $(seq 1 "$parts"); do mkdir -p "$base/seeds$k"; done
        for f in "$seeds"/*; do
            [ -f "$f" ] || continue
            ln -s "$f" "$base/seeds$(( i % parts + 1 ))/"
            i=$((i + 1))
        done
    fi
    for k in $(seq 1 "$parts"); do
        if [ "$parts" -gt 1 ]; then
            smoke_part "$name" "$base/seeds$k" "$base/new$k" "$logs/$name.part$k" &
        else
            smoke_part "$name" "$seeds" "$base/new$k" "$logs/$name.part$k" &
        fi
    done
    wait
    : >"$logs/$name.log"
    for k in $(seq 1 "$parts"); do
        cat "$logs/$name.part$k.log" >>"$logs/$name.log"
        read -r r a b <"$logs/$name.part$k.status" 2>/dev/null || { r=1; a=0; b=0; }
        [ "$r" != 0 ] && rc=$r
        [ "$a" -gt "$replayed" ] && replayed=$a
        [ "$b" -gt "$secs" ] && secs=$b
    done
    echo "$rc $replayed $secs $parts" >"$logs/$name.status"
}

run_one() {
    local name=$1 bin=$BUILD/bin/fuzz_$1 seeds=$ROOT/fuzz/corpus/$1 work=$BUILD/corpus/$1
    local findings=$BUILD/findings/$1 log=$BUILD/logs/$1.log rc
    mkdir -p "$seeds" "$work" "$findings"
    local extra=()
    [ -f "$ROOT/fuzz/$name.dict" ] && extra=(-dict="$ROOT/fuzz/$name.dict")
    # fuzz/NAME.flags: the harness's own libFuzzer flags (one line).
    if [ -f "$ROOT/fuzz/$name.flags" ]; then read -r -a more <"$ROOT/fuzz/$name.flags"; extra+=("${more[@]}"); fi
    local common=(-rss_limit_mb="$RSS" -timeout="$TIMEOUT" -artifact_prefix="$findings/" -print_final_stats=1
                  "${extra[@]}")
    if [ $smoke = 1 ]; then
        smoke_one "$name"
        return
    else
        rc=0
        if [ $merge_only = 0 ]; then
            local going=()
            # A campaign that goes on past its findings: one fork that is
            # restarted after each, every finding kept in the findings folder.
            [ -n "${NCL_FUZZ_KEEP_GOING:-}" ] && going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
            fuzz_cmd "$bin" "${common[@]}" "${going[@]}" -max_total_time="$seconds" "$work" "$seeds" >"$log" 2>&1
            rc=$?
        else
            : >"$log"
        fi
        # The committed corpus afresh: the smallest set of the committed and
        # the new inputs that keeps their coverage replaces it (kept as it was
        # when the merge fails or keeps nothing).
        local fresh=$BUILD/merged/$name
        rm -rf "$fresh" && mkdir -p "$fresh"
        if fuzz_cmd "$bin" "${common[@]}" -merge=1 "$fresh" "$seeds" "$work" >>"$log" 2>&1 &&
                [ -n "$(ls -A "$fresh")" ]; then
            echo "merge: $(ls "$seeds" | wc -l) committed and $(ls "$work" | wc -l) new inputs give $(ls "$fresh" | wc -l)" >>"$log"
            rm -rf "$seeds" && mv "$fresh" "$seeds"
        else
            echo "merge: failed, the committed corpus is kept" >>"$log"
            [ $merge_only = 1 ] && rc=1
        fi
    fi
    echo "$rc" >"$BUILD/logs/$name.status"
}

if [ $coverage = 1 ]; then
    coverage_mode "$@"
    exit $?
fi

# One run of the side-by-side measurement: the harness from a copy of its
# committed corpus, new inputs into a scratch folder, with the custom mutator
# (on) or libFuzzer's own mutation only (off).
measure_one() {
    local name=$1 mode=$2 bin=${NCL_MEASURE_BIN:-$BUILD/bin}/fuzz_$1 out=$BUILD/measure/$1-$2
    rm -rf "$out" && mkdir -p "$out/new" "$out/findings"
    local extra=()
    if [ -f "$ROOT/fuzz/$name.flags" ]; then read -r -a extra <"$ROOT/fuzz/$name.flags"; fi
    NCL_FUZZ_MUTATOR=$([ "$mode" = on ] && echo 1 || echo 0) fuzz_cmd nice "$bin" -rss_limit_mb="$RSS" \
        -timeout="$TIMEOUT" -artifact_prefix="$out/findings/" -print_final_stats=1 "${extra[@]}" \
        -max_total_time="$seconds" "$out/new" "$ROOT/fuzz/corpus/$name" >"$out/log" 2>&1
    echo $? >"$out/status"
}

if [ $measure = 1 ]; then
    runs=()
    for h in "${harnesses[@]}"; do runs+=("$h on" "$h off"); done
    running=0
    for r in "${runs[@]}"; do
        # shellcheck disable=SC2086
        measure_one $r &
        running=$((running + 1))
        if [ $running -ge "${NCL_MEASURE_JOBS:-4}" ]; then wait -n; running=$((running - 1)); fi
    done
    wait
    printf '%-10s %-4s %10s %10s %8s %10s %s\n' harness mode "ft loaded" "ft end" "new ft" "inputs" status
    for r in "${runs[@]}"; do
        set -- $r
        log=$BUILD/measure/$1-$2/log
        inited=$(grep -a -m1 -E 'INITED.* ft: ' "$log" | sed -E 's/.* ft: ([0-9]+).*/\1/')
        last=$(grep -a -E '^#[0-9]+.* ft: ' "$log" | tail -1 | sed -E 's/.* ft: ([0-9]+).*/\1/')
        execs=$(grep -a -E '^stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
        printf '%-10s %-4s %10s %10s %8s %10s %s\n' "$1" "$2" "${inited:-?}" "${last:-?}" \
            "$(( ${last:-0} - ${inited:-0} ))" "${execs:-?}" "rc $(cat "$BUILD/measure/$1-$2/status")"
    done
    exit 0
fi

# The harnesses' own checks first: each must fire once on a broken property.
if ! fuzz_cmd "$BUILD/bin/fuzz_support_checks" >"$BUILD/logs/support_checks.log" 2>&1; then
    echo "-- the harnesses' own checks: FAILED, see $BUILD/logs/support_checks.log"
    grep -a -E 'SILENT' "$BUILD/logs/support_checks.log" | head -10
    exit 1
fi
echo "-- the harnesses' own checks: each fires"

if [ $merge_only = 1 ]; then
    echo "== merging the corpora of ${harnesses[*]} afresh"
else
    echo "== fuzzing ${harnesses[*]} ($([ $smoke = 1 ] && echo "smoke, ${seconds}s" || echo "${seconds}s") each)"
fi
pids=()
smoke_start=$(date +%s)
for h in "${harnesses[@]}"; do
    [ -x "$BUILD/bin/fuzz_$h" ] || { echo "no harness fuzz_$h" >&2; exit 2; }
    rm -f "$BUILD/logs/$h.status" "$BUILD/logs/$h".part*
    run_one "$h" &
    pids+=($!)
done
# Stopped from outside (the test command's time limit): which harnesses had
# not ended, and how far each got.
still_running() {
    local h
    for h in "${harnesses[@]}"; do
        [ -f "$BUILD/logs/$h.status" ] && continue
        local parts=${SMOKE_PARTS[$h]:-1} done_parts
        done_parts=$(find "$BUILD/logs" -maxdepth 1 -name "$h.part*.replayed" | wc -l)
        echo "-- $h: STILL RUNNING after $(( $(date +%s) - smoke_start ))s; $done_parts of its $parts part(s) had replayed their corpus"
    done
}
trap 'trap - TERM INT; still_running; kill "${pids[@]}" 2>/dev/null; exit 124' TERM INT
for p in "${pids[@]}"; do wait "$p"; done
trap - TERM INT

status=0
for h in "${harnesses[@]}"; do
    read -r rc replayed secs parts <"$BUILD/logs/$h.status" 2>/dev/null || rc=1
    stats=$(grep -a -E '^#[0-9]+.*(DONE|INITED|pulse|NEW|REDUCE)' "$BUILD/logs/$h.log" | tail -1)
    execs=$(grep -a -E '^stat::number_of_executed_units' "$BUILD/logs/$h.log" | awk '{n += $2} END {if (NR) print n}')
    took=""
    [ $smoke = 1 ] && took=" ${secs:-?}s (corpus in ${replayed:-?}s$([ "${parts:-1}" -gt 1 ] && echo ", in $parts parts")),"
    if [ "$rc" = 0 ]; then
        echo "-- $h: ok,$took ${execs:-?} inputs; $stats"
        grep -a -E '^merge: ' "$BUILD/logs/$h.log" | tail -1 | sed 's/^/   /'
    else
        status=1
        echo "-- $h: FAILED (rc $rc),$took see $BUILD/logs/$h.log; findings in $BUILD/findings/$h/"
        grep -a -E '==FINDING==|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error' "$BUILD/logs/$h.log" | head -5
    fi
done
exit $status
