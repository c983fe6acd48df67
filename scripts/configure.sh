#!/usr/bin/env bash
# Configures a build tree with Ninja: configure.sh DIR [CMake arguments]. A tree made earlier by
# another generator is cleared first, since CMake cannot switch a tree's generator.
set -euo pipefail
cd "$(dirname "$0")/.."

dir="$1"
shift
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    echo "Clearing $dir, made by another generator"
    rm -rf "$dir"
fi
cmake -G Ninja -S . -B "$dir" "$@"
