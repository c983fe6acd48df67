#!/usr/bin/env bash
# Builds Release and writes the Debian package into out/: orvalis_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --package
if [ -f build/CMakeCache.txt ]; then
    scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release # keeps the tree's own choice of tests
else
    scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCHMARKS=OFF
fi
cmake --build build --parallel "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd build && cpack -G DEB -B "$work")

mkdir -p out
cp "$work"/orvalis_*.deb out/
echo "Package: $(ls "$PWD"/out/orvalis_*.deb)"
