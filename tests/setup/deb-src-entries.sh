#!/usr/bin/env bash
# The source-package entries the Windows build adds come from the machine's own entries: its
# mirror or proxy, suites, components and keys, in whichever form it keeps them; nothing else.
set -uo pipefail

script=$1
apt=$(mktemp -d)
trap 'rm -rf "$apt"' EXIT
mkdir -p "$apt/sources.list.d"
failures=0

cat > "$apt/sources.list" << 'LIST'
# a proxy in front of the mirror
deb [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://127.0.0.1:3142/debian bookworm main contrib
deb http://127.0.0.1:3142/debian-security bookworm-security main
deb-src http://127.0.0.1:3142/debian bookworm main
deb http://vendor.example.com/apt stable main
LIST
cat > "$apt/sources.list.d/mirror.sources" << 'SOURCES'
# the nearest mirror
Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://off.example.org/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: https://vendor.example.net/node
Suites: nodistro
Components: main
SOURCES
printf 'Types: deb\nURIs: http://ignored.example.org/debian\nSuites: bookworm\nComponents: main\n' \
    > "$apt/sources.list.d/not-read.sources.disabled"

expected_list='deb-src [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://127.0.0.1:3142/debian bookworm main contrib
deb-src http://127.0.0.1:3142/debian-security bookworm-security main'
expected_sources='Types: deb-src
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

list=$(bash "$script" bookworm list "$apt")
[ "$list" = "$expected_list" ] || {
    echo "FAIL: one-line entries:"
    echo "$list"
    failures=$((failures + 1))
}
sources=$(bash "$script" bookworm sources "$apt")
[ "$sources" = "$expected_sources" ] || {
    echo "FAIL: deb822 entries:"
    echo "$sources"
    failures=$((failures + 1))
}
bash "$script" > /dev/null 2>&1
[ $? = 2 ] || {
    echo "FAIL: no arguments is not a usage error"
    failures=$((failures + 1))
}
[ "$failures" = 0 ] && echo "ok: the machine's own mirrors, suites and keys, as deb-src"
