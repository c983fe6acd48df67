#!/usr/bin/env bash
# Cross-builds the Windows VST3, stand-alone app and renderer with Debian's MinGW-w64 and Debian's
# JUCE 7, into build-windows/ (reused between runs), and copies them to out/windows/. libpng,
# libjpeg, libogg, libvorbis and libFLAC come from Debian's own source packages, built once into
# build-windows/codecs/.
#   --tests  also builds the test suites, to be run under Wine (scripts/test.sh runs them)
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(Orvalis_VST3 Orvalis_Standalone orvalis-render orvalis_windows_packages)
# Without --tests, a new tree leaves the tests out and a tree made with them keeps them.
lean=(--lean)
tests=()
case "${1:-}" in
"") ;;
--tests)
    targets+=(orvalis_dsp_tests orvalis_tests orvalis_panel_tests orvalis_keyboard_tests orvalis_host_tests orvalis_older_installer orvalis_console_event
        orvalis-presets orvalis-moduleinfo)
    lean=()
    tests=(-DORVALIS_BUILD_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64)
    ;;
*)
    echo "usage: scripts/build-windows.sh [--tests]" >&2
    exit 2
    ;;
esac

scripts/setup.sh --windows
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

dir=build-windows
codecs="$PWD/$dir/codecs"
toolchain="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake"

if [ ! -f "$codecs/root/lib/libpng16.a" ] || [ ! -f "$codecs/root/lib/libjpeg.a" ]; then
    rm -rf "$codecs"
    mkdir -p "$codecs/src"
    # The sources of the packages this machine's suite carries; apt needs a deb-src entry for them.
    if ! (cd "$codecs/src" && apt-get source -qq --download-only libpng1.6 libjpeg-turbo > /dev/null 2>&1); then
        . /etc/os-release
        # From the machine's own entries, so its mirror, proxy and keys serve the sources too.
        stanzas=$(scripts/deb-src-entries.sh "$VERSION_CODENAME" sources)
        lines=$(scripts/deb-src-entries.sh "$VERSION_CODENAME" list)
        if [ -z "$stanzas$lines" ]; then
            echo "No package entries for $VERSION_CODENAME in /etc/apt to take source entries from" >&2
            exit 1
        fi
        echo "Adding source packages for $VERSION_CODENAME to apt, from this machine's own entries"
        printf '%s\n' "$stanzas" | $sudo tee /etc/apt/sources.list.d/orvalis-deb-src.sources > /dev/null
        printf '%s\n' "$lines" | $sudo tee /etc/apt/sources.list.d/orvalis-deb-src.list > /dev/null
        $sudo apt-get update -qq
        (cd "$codecs/src" && apt-get source -qq --download-only libpng1.6 libjpeg-turbo > /dev/null)
    fi
    (cd "$codecs/src" && dpkg-source -x --no-check libpng1.6_*.dsc png > /dev/null &&
        dpkg-source -x --no-check libjpeg-turbo_*.dsc jpeg > /dev/null)

    common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$codecs/root")
    cmake -S "$codecs/src/png" -B "$codecs/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON > /dev/null
    cmake --build "$codecs/png" --target install > /dev/null
    cmake -S "$codecs/src/jpeg" -B "$codecs/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF > /dev/null
    cmake --build "$codecs/jpeg" --target install > /dev/null
    # The framework's JPEG loader reads the library's internals, as Debian's package installs them,
    # and declares the library inside a namespace after windows.h, so 'boolean' must be declared
    # there whatever rpcndr.h did.
    cp "$codecs/src/jpeg/jpegint.h" "$codecs/root/include/"
    sed -i '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$codecs/root/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;$' "$codecs/root/include/jconfig.h"
fi

# The audio codecs, into the same place (a tree made before they were added gets them here).
if [ ! -f "$codecs/root/lib/libogg.a" ] || [ ! -f "$codecs/root/lib/libvorbis.a" ] ||
    [ ! -f "$codecs/root/lib/libFLAC.a" ]; then
    rm -rf "$codecs/audio"
    mkdir -p "$codecs/audio/src"
    (cd "$codecs/audio/src" && apt-get source -qq --download-only libogg libvorbis flac > /dev/null 2>&1 &&
        dpkg-source -x --no-check libogg_*.dsc ogg > /dev/null &&
        dpkg-source -x --no-check libvorbis_*.dsc vorbis > /dev/null &&
        dpkg-source -x --no-check flac_*.dsc flac > /dev/null)
    common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$codecs/root"
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
    cmake -S "$codecs/audio/src/ogg" -B "$codecs/audio/ogg" "${common[@]}" -DINSTALL_DOCS=OFF > /dev/null
    cmake --build "$codecs/audio/ogg" --target install > /dev/null
    cmake -S "$codecs/audio/src/vorbis" -B "$codecs/audio/vorbis" "${common[@]}" \
        -DOGG_INCLUDE_DIR="$codecs/root/include" -DOGG_LIBRARY="$codecs/root/lib/libogg.a" > /dev/null
    cmake --build "$codecs/audio/vorbis" --target install > /dev/null
    # Without the stack protector and fortified sources, which MinGW takes from a DLL of its own.
    cmake -S "$codecs/audio/src/flac" -B "$codecs/audio/flac" "${common[@]}" -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF > /dev/null
    cmake --build "$codecs/audio/flac" --target install > /dev/null
fi

# Only xsimd's own headers: its package names the whole of /usr/include, Linux's C headers included.
mkdir -p "$dir/xsimd"
rm -rf "$dir/xsimd/xsimd"
cp -a /usr/include/xsimd "$dir/xsimd/" # its own times, so that nothing rebuilds

# The panel's icon, the factory preset files and the VST3 bundle's moduleinfo.json, made by the
# tools of this system's build (a tree made here for them is lean).
[ -f build/CMakeCache.txt ] || scripts/configure.sh --lean build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --parallel "$(nproc)" --target orvalis_install_files Orvalis_VST3
icon="$PWD/build/packaging/icons/256/orvalis.png"
presets="$PWD/build/packaging/presets"
linux_config=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' build/CMakeCache.txt)
module_info="$PWD/build/Orvalis_artefacts/$linux_config/VST3/Orvalis.vst3/Contents/Resources/moduleinfo.json"

juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")
scripts/configure.sh "${lean[@]}" "$dir" "${tests[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DJUCE_DIR="$juce_dir" \
    -DCMAKE_BUILD_TYPE=Release -DORVALIS_WINDOWS_CODECS_DIR="$codecs/root" -DORVALIS_XSIMD_INCLUDE_DIR="$PWD/$dir/xsimd" \
    -DORVALIS_WINDOWS_ICON="$icon" -DORVALIS_WINDOWS_FACTORY_PRESETS="$presets" -DORVALIS_WINDOWS_MODULE_INFO="$module_info" \
    -DORVALIS_BUILD_BENCHMARKS=OFF -DORVALIS_WERROR="${ORVALIS_WERROR:-OFF}"
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"

artefacts="$dir/Orvalis_artefacts/Release"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
rm -rf out/windows
mkdir -p out/windows
cp -r "$artefacts/VST3/Orvalis.vst3" out/windows/
cp "$artefacts/Standalone/Orvalis.exe" "$dir/tools/orvalis-render.exe" "$dir/Orvalis-$version-win64-setup.exe" \
    "$dir/Orvalis-$version-win64.zip" out/windows/
echo "Windows builds in $PWD/out/windows: Orvalis.vst3, Orvalis.exe, orvalis-render.exe, the installer and the zip"
