#!/usr/bin/env bash
# Fetches the panel's typeface through npm and converts its WOFF faces to TrueType
# for embedding. Pinned to one package version and checked byte for byte, so every machine
# embeds the same fonts. Does nothing when the checked files are already there.
set -euo pipefail
cd "$(dirname "$0")/.."

version=5.3.0
tarball_sha256=2a8380af9d57c5f517b6866bd8fc2856b661936b23b727d7d2f36fa9e60772f1
regular_sha256=f7cb132e74b7db97701d0d245fc7453025c2d849502aa6963f0e047fde03c678
bold_sha256=7c7160d0db11780c3c4e1cac6098cfc8f524112ef59bbd9fc69ef885145d3c73

dest=resources/fonts
regular=$dest/SyncopateRegular.ttf
bold=$dest/SyncopateBold.ttf

matches() { [ -f "$1" ] && echo "$2  $1" | sha256sum --check --status; }

if matches "$regular" "$regular_sha256" && matches "$bold" "$bold_sha256" && [ -f "$dest/LICENSE" ]; then
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Fetching @fontsource/syncopate $version through npm"
# npm pack takes the package from whatever registry or mirror this machine is set up for.
tarball=$(cd "$work" && npm pack --silent "@fontsource/syncopate@$version" | tail -n 1)
mv "$work/$tarball" "$work/package.tgz"
echo "$tarball_sha256  $work/package.tgz" | sha256sum --check --status \
    || { echo "fetch-fonts: the downloaded package does not match its pinned SHA-256" >&2; exit 1; }
tar -xzf "$work/package.tgz" -C "$work"

# woff2sfnt repairs the table checksums the WOFF files carry and says so on stderr.
woff2sfnt "$work/package/files/syncopate-latin-400-normal.woff" > "$work/regular.ttf" 2>/dev/null
woff2sfnt "$work/package/files/syncopate-latin-700-normal.woff" > "$work/bold.ttf" 2>/dev/null
matches "$work/regular.ttf" "$regular_sha256" && matches "$work/bold.ttf" "$bold_sha256" \
    || { echo "fetch-fonts: the converted fonts do not match their pinned SHA-256" >&2; exit 1; }

mkdir -p "$dest"
cp "$work/package/LICENSE" "$dest/LICENSE"
mv "$work/regular.ttf" "$regular"
mv "$work/bold.ttf" "$bold"
echo "Fonts ready in $dest"
