#!/usr/bin/env bash
# Installs what is missing, builds build/linux, starts the simulator program
# (ctrlsim) with a standard controller, runs the example client against it
# through the shared library, and stops the simulator again.
#   scripts/run-example.sh
# The simulator serves the production link's names, which belong to the
# machine: the run takes the link's turn (the lock file the tests take, also
# in other checkouts) and waits while a test run or another example has it.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)
LOCK=/tmp/nclink-production-link.lock   # NCL_PRODUCTION_LINK_LOCK of CMakeLists.txt
BIN="$ROOT/build/linux/bin"

if [ "${1:-}" != --holding-the-link ]; then
    scripts/setup.sh linux
    cmake -S "$ROOT" -B "$ROOT/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$ROOT/build/linux" -j "${NCL_JOBS:-$(nproc)}" --target ctrlsim example_status_client_shared
    exec cmake -DNCL_LOCK="$LOCK" -P "$ROOT/scripts/production-link-turn.cmake" -- "$ROOT/scripts/run-example.sh" --holding-the-link
fi

# The shared library opens the simulator under its production name, as an
# application would.
OUT=$(mktemp)
"$BIN/ctrlsim" --model standard >"$OUT" &
SIM=$!
trap 'kill "$SIM" 2>/dev/null || true; wait "$SIM" 2>/dev/null || true; rm -f "$OUT"' EXIT
for _ in $(seq 1 100); do
    grep -q "ctrlsim: serving" "$OUT" && break
    kill -0 "$SIM" 2>/dev/null || { echo "run-example: ctrlsim did not start"; cat "$OUT"; exit 1; }
    sleep 0.1
done
grep -q "ctrlsim: serving" "$OUT" || { echo "run-example: ctrlsim is not serving"; exit 1; }

echo "== example client against ctrlsim (standard controller)"
"$BIN/example_status_client_shared"
