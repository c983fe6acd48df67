#!/usr/bin/env bash
# Set-up, configure and build into build/ (reused between runs). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build --parallel "$(nproc)"
