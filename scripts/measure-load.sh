#!/usr/bin/env bash
# Runs the test command (scripts/run-tests.sh) and lists each test's time
# against its limit, with the machine's load average beside it; optionally
# beside a load of busy loops that this script starts and stops.
#
#   scripts/measure-load.sh [--load [N]] [--tree DIR] [--out DIR] [BUILD...]
#   scripts/measure-load.sh --report DIR      the list again from a kept run
#
#   --load [N]   N busy loops (default: twice the cores) for the whole run
#   --tree DIR   the checkout whose test command runs (default: this one)
#   --out DIR    where the run's logs and the list are kept
#                (default: build/measure/<date>-<alone|loadN>)
#   BUILD...     passed to run-tests.sh (default: all five builds)
#
# The list (DIR/times.txt) gives, for every test at or past a tenth of its
# limit, its time, its limit and the share, and for each build's test phase
# the load average (1 minute) at its start, its mean and its peak, sampled
# every 10 s (DIR/loadavg.log). The fuzzing smoke's harnesses are listed
# from their per-harness times. Knobs of run-tests.sh (NCL_JOBS, ...) pass
# through.
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

report() {
    local out=$1
    python3 - "$out" <<'PY'
import glob, json, os, re, sys, xml.etree.ElementTree as ET
out = sys.argv[1]
loads = []
if os.path.exists(f"{out}/loadavg.log"):
    for line in open(f"{out}/loadavg.log"):
        p = line.split()
        if len(p) >= 2:
            loads.append((int(p[0]), float(p[1])))
phases = {}
if os.path.exists(f"{out}/phases.log"):
    for line in open(f"{out}/phases.log"):
        b, s, e = line.split()
        phases[b] = (int(s), int(e))
def load_of(span):
    if not span or not loads:
        return "load ?"
    s, e = span
    inside = [l for t, l in loads if s <= t <= e] or [min(loads, key=lambda x: abs(x[0] - s))[1]]
    return f"load start {inside[0]:.1f} mean {sum(inside)/len(inside):.1f} peak {max(inside):.1f}"
rows = []
print(f"{'build':8} {'test':78} {'limit':>6} {'secs':>8} {'share':>6}")
for xml in sorted(glob.glob(f"{out}/ctest-*.xml")):
    b = re.match(r".*ctest-(\w+)\.xml", xml).group(1)
    limits = {}
    lim_file = f"{out}/limits-{b}.json"
    if os.path.exists(lim_file):
        try:
            for t in json.load(open(lim_file)).get("tests", []):
                for prop in t.get("properties", []):
                    if prop["name"] == "TIMEOUT":
                        limits[t["name"]] = float(prop["value"])
        except Exception:
            pass
    root = ET.parse(xml).getroot()
    cases = root.iter("testcase")
    listed = []
    n = 0
    for c in cases:
        n += 1
        name, secs = c.get("name"), float(c.get("time", "0"))
        lim = limits.get(name, 1500.0)
        st = c.get("status", "")
        listed.append((secs / lim, name, lim, secs, st))
    listed.sort(reverse=True)
    print(f"-- {b}: {n} tests; {load_of(phases.get(b))}")
    for share, name, lim, secs, st in listed:
        if share < 0.10 and listed.index((share, name, lim, secs, st)) >= 5:
            continue
        mark = "" if st in ("run", "") else f" [{st}]"
        shown = name.split("  # GetParam()")[0]
        print(f"{b:8} {shown[:78]:78} {lim:6.0f} {secs:8.2f} {share:6.0%}{mark}")
fz = f"{out}/fuzz-times.txt"
if os.path.exists(fz):
    print(f"-- fuzz: the smoke's harnesses; {load_of(phases.get('fuzz'))}")
    for line in open(fz):
        print(line.rstrip())
PY
}

if [ "${1:-}" = --report ]; then
    report "$2" | tee "$2/times.txt"
    exit 0
fi

loops=0
tree=$HERE
out=
while [ $# -gt 0 ]; do
    case "$1" in
        --load)
            shift
            if [[ "${1:-}" =~ ^[0-9]+$ ]]; then loops=$1; shift; else loops=$(( 2 * $(nproc) )); fi ;;
        --tree) tree=$(cd "$2" && pwd); shift 2 ;;
        --out) out=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if [ -z "$out" ]; then
    if [ "$loops" = 0 ]; then tag=alone; else tag=load$loops; fi
    out=$HERE/build/measure/$(date -u +%Y%m%d-%H%M)-$tag
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

pids=()
stop_all() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT TERM

# The load average every 10 s, for the whole run.
( while :; do echo "$(date +%s) $(cut -d' ' -f1-3 /proc/loadavg)"; sleep 10; done ) >"$out/loadavg.log" &
pids+=($!)
for _ in $(seq 1 "$loops"); do
    ( while :; do :; done ) &
    pids+=($!)
done
echo "== measuring $tree with $loops busy loops; kept in $out"

# The phases: the test command's own logs say when each build's tests began
# and ended (the status file is written at the end).
start=$(date +%s)
"$tree/scripts/run-tests.sh" "$@" 2>&1 | tee "$out/run.log"
rc=${PIPESTATUS[0]}
stop_all
logs=$tree/build/logs
cp "$logs"/ctest-*.xml "$logs"/test-*.log "$logs"/test-*.status "$out"/ 2>/dev/null || true
: >"$out/phases.log"
for st in "$logs"/test-*.status; do
    [ -e "$st" ] || continue
    b=$(basename "$st" .status); b=${b#test-}
    read -r _ secs <"$st"
    end=$(stat -c %Y "$st")
    [ "$end" -ge "$start" ] && echo "$b $(( end - secs )) $end" >>"$out/phases.log"
    if [ "$b" != fuzz ] && [ -d "$tree/build/$b" ]; then
        (cd "$tree/build/$b" && ctest --show-only=json-v1 >"$out/limits-$b.json" 2>/dev/null) || true
    fi
done
# The fuzzing smoke: each harness's time from its status file (written when
# it ends) and the smoke's start, or the times the smoke prints.
fl=$tree/build/fuzz/logs
if [ -f "$out/test-fuzz.log" ]; then
    if grep -qE '^-- [a-z_0-9]+: .* [0-9]+s( |$|;)' "$out/test-fuzz.log"; then
        grep -E '^-- [a-z_0-9]+: ' "$out/test-fuzz.log" | grep -v "own checks" >"$out/fuzz-times.txt"
    elif [ -f "$fl/support_checks.log" ]; then
        s=$(stat -c %Y "$fl/support_checks.log")
        for f in "$fl"/*.status; do
            h=$(basename "$f" .status)
            [ "$(stat -c %Y "$f")" -ge "$start" ] || continue
            echo "fuzz     $h $(( $(stat -c %Y "$f") - s ))s rc $(cat "$f")"
        done | sort -k3 -n -r >"$out/fuzz-times.txt"
    fi
fi
report "$out" | tee "$out/times.txt"
echo "== run-tests.sh ended $rc after $(( $(date +%s) - start ))s; list in $out/times.txt"
exit "$rc"
