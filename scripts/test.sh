#!/usr/bin/env bash
# Set-up, build and run every test. With --sanitize: a separate Debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer that runs the same suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

if [ "${1:-}" = "--sanitize" ]; then
    dir=build-sanitize
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DORVALIS_SANITIZE=ON -DORVALIS_BUILD_BENCHMARKS=OFF
    cmake --build "$dir" --parallel "$(nproc)" --target orvalis_tests orvalis_realtime_tests
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
else
    dir=build
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$dir" --parallel "$(nproc)"
fi

# Tests that open windows need a display; Xvfb gives every test one.
xvfb-run -a ctest --test-dir "$dir" --output-on-failure --timeout 300
