#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a building state. Safe to run again: installs only
# what is missing. Without arguments, what the plug-ins, the app and the renderer are built with;
# with --package, also what the Debian package is made with; with --tests, that and what the tests
# drive and check with: the test frameworks, clang and its sanitizers, Xvfb, Ardour, and the checks
# the package must pass; with --windows, the MinGW cross compiler, Wine and
# GoogleTest's sources.
set -euo pipefail

packages=(
    # build
    cmake g++ make ninja-build pkg-config patch juce-modules-source libxsimd-dev
    # what Debian's JUCE links from the system
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    # a face for the renderer's spectrogram labels
    fontconfig fonts-dejavu-core
    # converting the panel's typeface (npm fetches it, below)
    ca-certificates woff-tools
)

case "${1:-}" in
"") ;;
--package) packages+=(dpkg-dev file) ;;
--windows)
    # the cross build, its installer, and what its tests are built and run with
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev nsis wine64
        googletest icoutils xvfb xauth)
    ;;
--tests)
    packages+=(
        dpkg-dev file
        # tests, benchmarks, and the sanitizer and fuzzing builds
        libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang-14 libclang-rt-14-dev
        # the keyboard the stand-alone app's test types on
        xdotool
        # the format check
        clang-format-14
        # the DAW test, and the checks the package must pass
        ardour lintian desktop-file-utils lilv-utils
    )
    ;;
*)
    echo "usage: scripts/setup.sh [--package | --tests | --windows]" >&2
    exit 2
    ;;
esac
# The typeface comes through npm, which follows the machine's own registry settings.
command -v npm > /dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/fetch-fonts.sh"
