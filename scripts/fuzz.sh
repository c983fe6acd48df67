#!/usr/bin/env bash
# Builds the state fuzzer with clang and runs it. Usage: scripts/fuzz.sh [seconds] [extra libFuzzer flags]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

scripts/setup.sh
if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
fi

dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_FUZZ=ON \
    -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
cmake --build "$dir" --parallel "$(nproc)" --target orvalis_state_fuzzer

corpus="$dir/corpus"
mkdir -p "$corpus"
"$dir/tests/fuzz/orvalis_state_fuzzer" -artifact_prefix="$dir/" -max_total_time="$seconds" -print_final_stats=1 "$@" "$corpus" tests/fuzz/seeds
