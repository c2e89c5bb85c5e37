#!/usr/bin/env bash
# Installs what is missing, builds build/linux and runs the example client
# against the simulated controller (in-process: no driver, no ctrlsim needed).
#   scripts/run-example.sh [arguments for the example]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)
scripts/setup.sh linux

EXAMPLE=example_inprocess
if [ ! -f examples/inprocess.cpp ] && [ ! -f examples/example_inprocess.cpp ]; then
    echo "run-example: examples/inprocess.cpp (program $EXAMPLE) has not landed yet: nothing to run."
    echo "run-example: build/linux is configured; scripts/run-tests.sh runs the tests meanwhile."
    cmake -S "$ROOT" -B "$ROOT/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    exit 0
fi

cmake -S "$ROOT" -B "$ROOT/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build/linux" -j "${NCL_JOBS:-$(nproc)}" --target "$EXAMPLE"
echo "== build/linux/bin/$EXAMPLE $*"
exec "$ROOT/build/linux/bin/$EXAMPLE" "$@"
