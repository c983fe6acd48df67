#!/usr/bin/env bash
# Set-up, build and run every test. With --sanitize: a separate Debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) that runs the same suite and a
# short, fixed-seed pass of the state fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

if [ "${1:-}" = "--sanitize" ]; then
    dir=build-sanitize
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug \
        -DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON -DORVALIS_BUILD_BENCHMARKS=OFF
    # Only what the tests run: the LV2 bundle's manifest helper cannot load a sanitized plug-in.
    cmake --build "$dir" --parallel "$(nproc)" --target orvalis_tests orvalis_realtime_tests \
        orvalis_host_tests orvalis_render_tests orvalis_panel_tests orvalis_state_fuzzer
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    dir=build
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$dir" --parallel "$(nproc)"
fi

# Tests that open windows need a display; Xvfb gives every test one.
xvfb-run -a ctest --test-dir "$dir" --output-on-failure --timeout 600

if [ "${1:-}" = "--sanitize" ]; then
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    "$dir/tests/fuzz/orvalis_state_fuzzer" -artifact_prefix="$dir/" -seed=1 -runs=2000 "$corpus" tests/fuzz/seeds
fi
