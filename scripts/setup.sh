#!/usr/bin/env bash
# Installs what the builds need, with apt-get, when it is missing.
#   scripts/setup.sh linux    native builds (build/linux, build/asan) and the
#                             fuzzing build (build/fuzz: clang 14 and its fuzzer runtime)
#   scripts/setup.sh all      also the Windows cross build and wine (default)
# A machine that has everything starts at once: no apt-get runs then.
set -euo pipefail

profile=${1:-all}
pkgs=(cmake ninja-build g++ binutils libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev)
case "$profile" in
    linux) ;;
    all) pkgs+=(googletest mingw-w64 g++-mingw-w64-x86-64-posix wine64) ;;
    *) echo "usage: $0 [linux|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
