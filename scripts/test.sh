#!/usr/bin/env bash
# Set-up, build and run every test: this system's build, then the Windows build (cross-built with
# MinGW) under Wine, its own suites and its programs against this build's.
#   --sanitize  a separate Debug build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#               that runs the same suite and short, fixed-seed passes of the fuzzers.
#   --tsan      a separate build with ThreadSanitizer (clang) of the tests and the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
jobs=1
# CI sets ORVALIS_WERROR=ON: then a warning in our own sources fails the build.
werror="-DORVALIS_WERROR=${ORVALIS_WERROR:-OFF}"
scripts/setup.sh --tests

case "$mode" in
--sanitize)
    dir=build-sanitize
    CC=clang-14 CXX=clang++-14 scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Debug \
        -DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON -DORVALIS_BUILD_BENCHMARKS=OFF "$werror"
    # Only what the tests run: the LV2 bundle's manifest helper cannot load a sanitized plug-in.
    cmake --build "$dir" --parallel "$(nproc)" --target orvalis_dsp_tests orvalis_tests orvalis_realtime_tests \
        orvalis_host_tests orvalis_render_tests orvalis_panel_tests orvalis_keyboard_tests orvalis_state_fuzzer \
        orvalis_hosted_fuzzer orvalis_reader_fuzzer
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Each test is a process of its own that measures only itself, and under the sanitizer most of
    # them are bound by one core: they share the machine's cores.
    jobs=$(nproc)
    ;;
--tsan)
    dir=build-tsan
    CC=clang-14 CXX=clang++-14 scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVALIS_TSAN=ON -DORVALIS_BUILD_BENCHMARKS=OFF "$werror"
    # The real-time test replaces the mutex entry points that ThreadSanitizer watches.
    cmake --build "$dir" --parallel "$(nproc)" --target orvalis_dsp_tests orvalis_tests orvalis_host_tests \
        orvalis_render_tests orvalis_panel_tests
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
    ;;
"")
    dir=build
    # This build's Windows tests run the Windows programs under Wine: the configure looks for it.
    scripts/setup.sh --windows
    scripts/configure.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=ON -DORVALIS_BUILD_BENCHMARKS=ON \
        -DORVALIS_DAW_TESTS=ON -DORVALIS_WINDOWS_DIR="$PWD/out/windows" -DORVALIS_WINDOWS_BUILD_DIR="$PWD/build-windows" "$werror"
    cmake --build "$dir" --parallel "$(nproc)"
    scripts/build-windows.sh --tests
    ;;
*)
    echo "usage: scripts/test.sh [--sanitize | --tsan]" >&2
    exit 2
    ;;
esac

# Tests that open windows need a display; Xvfb gives every test one.
xvfb-run -a ctest --test-dir "$dir" --output-on-failure --timeout 600 --label-exclude windows --parallel "$jobs"

if [ -z "$mode" ]; then
    # One screen for the whole Wine session, which keeps the display it started with; large enough to
    # hold the panel at 200 % and a host window around it, as Wine keeps windows on the screen.
    xvfb-run -a -s "-screen 0 2400x1600x24" scripts/test-windows.sh
fi

if [ "$mode" = "--sanitize" ]; then
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    "$dir/tests/fuzz/orvalis_state_fuzzer" -artifact_prefix="$dir/" -seed=1 -runs=2000 -timeout=30 "$corpus" tests/fuzz/seeds
    mkdir "$corpus/hosted"
    # No leak check after each input: it stops the process under ptrace, and the loaded plug-in's own
    # message thread meanwhile trips the framework's hosting assertion on restartComponent, which
    # takes the tracer for a debugger and sends the whole process group SIGTRAP. The suite above
    # checks the same restores for leaks.
    "$dir/tests/fuzz/orvalis_hosted_fuzzer" -artifact_prefix="$dir/" -seed=1 -runs=2000 -timeout=30 -detect_leaks=0 \
        "$corpus/hosted" tests/fuzz/hosted-seeds
    mkdir "$corpus/reader"
    "$dir/tests/fuzz/orvalis_reader_fuzzer" -artifact_prefix="$dir/" -seed=1 -runs=4000 -timeout=30 \
        "$corpus/reader" tests/fuzz/reader-seeds
fi
