#!/usr/bin/env bash
# Builds Release and writes the Debian package into out/: orvalis_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --package
scripts/configure.sh --lean build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd build && cpack -G DEB -B "$work")

mkdir -p out
cp "$work"/orvalis_*.deb out/
echo "Package: $(ls "$PWD"/out/orvalis_*.deb)"
