#!/usr/bin/env bash
# Builds a fuzzer with clang and runs it.
# Usage: scripts/fuzz.sh [--hosted] [seconds] [extra libFuzzer flags]
#   default   the processor's state restore, in-process
#   --hosted  whole host states, restored into the built VST3 through the framework's hosting
set -euo pipefail
cd "$(dirname "$0")/.."
target=orvalis_state_fuzzer
seeds=tests/fuzz/seeds
if [ "${1:-}" = "--hosted" ]; then
    target=orvalis_hosted_fuzzer
    seeds=tests/fuzz/hosted-seeds
    shift
fi
seconds="${1:-60}"
shift || true

scripts/setup.sh --tests

dir=build-fuzz
CC=clang-14 CXX=clang++-14 scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_FUZZ=ON \
    -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
cmake --build "$dir" --parallel "$(nproc)" --target "$target"

corpus="$dir/corpus-$target"
mkdir -p "$corpus"
"$dir/tests/fuzz/$target" -artifact_prefix="$dir/" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 "$@" "$corpus" "$seeds"
