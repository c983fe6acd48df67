#!/usr/bin/env bash
# The main job: set-up, build what the demo runs and the plug-ins, render the built-in demo
# through a factory program, and say where everything is. The tests and benchmarks are built by
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/configure.sh --lean build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target orvalis-render Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone

mkdir -p out
build/tools/orvalis-render --demo --program "Twin Orbit" --spectrogram out/demo-spectrogram.png out/demo.wav

artefacts=build/Orvalis_artefacts/Release
echo
echo "Demo render:        $PWD/out/demo.wav"
echo "Its spectrogram:    $PWD/out/demo-spectrogram.png"
echo "VST3 plug-in:       $PWD/$artefacts/VST3/Orvalis.vst3"
echo "LV2 plug-in:        $PWD/$artefacts/LV2/Orvalis.lv2"
echo "Stand-alone app:    $PWD/$artefacts/Standalone/Orvalis"
echo "Renderer:           $PWD/build/tools/orvalis-render"
