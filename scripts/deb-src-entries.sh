#!/usr/bin/env bash
# Prints source-package entries for apt made from this machine's own package entries for its
# release: the same mirrors or proxy, suites, components and keys, as deb-src. Both forms apt
# reads: one-line entries from *.list, and deb822 stanzas from *.sources.
#   deb-src-entries.sh CODENAME list|sources [APT_DIR]
set -euo pipefail

if [ $# -lt 2 ] || { [ "$2" != list ] && [ "$2" != sources ]; }; then
    echo "usage: scripts/deb-src-entries.sh CODENAME list|sources [APT_DIR]" >&2
    exit 2
fi
codename=$1
form=$2
apt_dir=${3:-/etc/apt}

shopt -s nullglob
if [ "$form" = list ]; then
    # deb [options] URI SUITE COMPONENT...
    for file in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v codename="$codename" '
            $1 == "deb" {
                suite = 0
                for (i = 2; i <= NF; ++i) {
                    if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) ++i; continue }
                    suite = i + 1
                    break
                }
                if (suite && ($suite == codename || index($suite, codename "-") == 1)) {
                    sub(/^[ \t]*deb/, "deb-src")
                    print
                }
            }' "$file"
    done
else
    for file in "$apt_dir"/sources.list.d/*.sources; do
        awk -v codename="$codename" '
            function flush(   i, n, words, keep) {
                if (stanza != "" && types ~ /(^| )deb( |$)/ && enabled != "no") {
                    n = split(suites, words, " ")
                    keep = 0
                    for (i = 1; i <= n; ++i)
                        if (words[i] == codename || index(words[i], codename "-") == 1) keep = 1
                    if (keep) {
                        gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src", stanza)
                        sub(/^\n/, "", stanza)
                        print stanza "\n"
                    }
                }
                stanza = ""; types = ""; suites = ""; enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                line = $0
                if (line ~ /^Types:/) { types = line; sub(/^Types:[ \t]*/, "", types) }
                if (line ~ /^Suites:/) { suites = line; sub(/^Suites:[ \t]*/, "", suites) }
                if (line ~ /^Enabled:/) { enabled = tolower(line); sub(/^enabled:[ \t]*/, "", enabled) }
                stanza = stanza (stanza == "" ? "" : "\n") line
            }
            END { flush() }' "$file"
    done
fi
