#!/usr/bin/env bash
# Set-up, configure and build everything into build/ (reused between runs). Extra arguments go
# to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --tests
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build --parallel "$(nproc)"
