#!/usr/bin/env bash
# Set-up, build everything, and say where the results are.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh

artefacts=build/Orvalis_artefacts/Release
echo
echo "VST3 plug-in:       $PWD/$artefacts/VST3/Orvalis.vst3"
echo "LV2 plug-in:        $PWD/$artefacts/LV2/Orvalis.lv2"
echo "Stand-alone app:    $PWD/$artefacts/Standalone/Orvalis"
echo "Benchmarks:         $PWD/build/bench/orvalis_bench"
