#!/usr/bin/env bash
# What the unpacked package holds, and that each part works from where it landed.
#   check-installed.sh ROOT files|renderer|lv2
set -euo pipefail
root="$1/root"
usr="$root/usr"

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$2" in
files)
    for f in bin/orvalis bin/orvalis-render \
             lib/vst3/Orvalis.vst3/Contents/x86_64-linux/Orvalis.so \
             lib/vst3/Orvalis.vst3/Contents/Resources/moduleinfo.json \
             lib/lv2/Orvalis.lv2/manifest.ttl lib/lv2/Orvalis.lv2/dsp.ttl lib/lv2/Orvalis.lv2/libOrvalis.so \
             share/applications/orvalis.desktop \
             share/icons/hicolor/48x48/apps/orvalis.png share/icons/hicolor/128x128/apps/orvalis.png \
             share/icons/hicolor/256x256/apps/orvalis.png share/icons/hicolor/scalable/apps/orvalis.svg \
             share/man/man1/orvalis-render.1.gz share/man/man1/orvalis.1.gz \
             share/doc/orvalis/copyright share/doc/orvalis/changelog.gz share/doc/orvalis/Syncopate-LICENSE.txt; do
        [ -f "$usr/$f" ] || fail "missing /usr/$f"
    done
    [ -x "$usr/bin/orvalis" ] && [ -x "$usr/bin/orvalis-render" ] || fail "the programs are not executable"
    desktop-file-validate "$usr/share/applications/orvalis.desktop"
    for size in 48 128 256; do
        file "$usr/share/icons/hicolor/${size}x${size}/apps/orvalis.png" | grep -q "$size x $size" ||
            fail "the ${size} px icon is not ${size} x ${size}"
    done
    zcat "$usr/share/man/man1/orvalis-render.1.gz" | grep -q '^\.TH ORVALIS-RENDER 1' || fail "the man page has no title"
    presets="$usr/share/vst3/presets/Hollowmere/Orvalis"
    count=$(find "$presets" -maxdepth 1 -type f -name '*.vstpreset' | wc -l)
    [ "$count" -eq 30 ] || fail "$count factory presets in $presets, not 30"
    ;;
renderer)
    "$usr/bin/orvalis-render" --version | grep -q "^orvalis-render [0-9]" || fail "--version"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    "$usr/bin/orvalis-render" --quiet --demo "$work/demo.wav" >/dev/null
    "$usr/bin/orvalis-render" --quiet --program "Liquid Resonance" "$work/demo.wav" "$work/phased.flac" >/dev/null
    [ -s "$work/phased.flac" ] || fail "no render"
    # A factory program's file is the factory program.
    "$usr/bin/orvalis-render" --quiet --state "$usr/share/vst3/presets/Hollowmere/Orvalis/Liquid Resonance.vstpreset" \
        "$work/demo.wav" "$work/from-file.flac" >/dev/null
    cmp -s "$work/phased.flac" "$work/from-file.flac" || fail "the factory preset file sounds unlike its program"
    ;;
lv2)
    info=$(LV2_PATH="$usr/lib/lv2" lv2info urn:hollowmere:orvalis)
    echo "$info" | grep -q "Bundle: *file://$usr/lib/lv2/Orvalis.lv2/" || fail "lv2info did not find the bundle: $info"
    echo "$info" | grep -q "Author: *Hollowmere" || fail "no author: $info"
    ! echo "$info" | grep -E "Author (Email|Homepage)" | grep -q "file://" || fail "an author field links a file: $info"
    ;;
*)
    echo "usage: check-installed.sh ROOT files|renderer|lv2" >&2
    exit 2
    ;;
esac
echo "ok: $2"
