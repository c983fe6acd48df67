#!/usr/bin/env bash
# Configures a build tree with Ninja: configure.sh [--lean] DIR [CMake arguments]. A tree made
# earlier by another generator is cleared first, since CMake cannot switch a tree's generator.
# --lean: a new tree leaves out the tests and benchmarks; a tree already there keeps its choice.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/configure.sh [--lean] DIR [CMake arguments]"
lean=false
if [ "${1-}" = "--help" ]; then
    echo "$usage"
    exit 0
fi
if [ "${1-}" = "--lean" ]; then
    lean=true
    shift
fi
if [ $# -eq 0 ] || [ -z "$1" ] || [[ "$1" == -* ]]; then
    echo "$usage" >&2
    exit 2
fi
dir="$1"
shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    echo "Clearing $dir, made by another generator"
    rm -rf "$dir"
fi
if $lean && [ ! -f "$dir/CMakeCache.txt" ]; then
    set -- "$@" -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
fi
cmake -G Ninja -S . -B "$dir" "$@"
