#!/usr/bin/env bash
# Every relative link and image in README.md and docs/ names a file that is there, and a heading in
# it when the link names one: text moves between these files, and a link left behind goes nowhere.
#   check-links.sh [SOURCE_DIR]
set -uo pipefail
export LC_ALL=C.UTF-8

root=${1:-"$(dirname "$0")/../.."}
cd "$root" || exit 2
if [ ! -f README.md ]; then
    echo "no README.md in $root" >&2
    exit 2
fi
files=(README.md)
while IFS= read -r -d '' file; do files+=("$file"); done < <(find docs -name '*.md' -print0 2>/dev/null | sort -z)

# The Markdown without its fenced blocks, which are code, kept line for line.
unfenced() {
    awk '/^[ \t]*(```|~~~)/ { fence = !fence; print ""; next } fence { print ""; next } { print }' "$1"
}

# The ids GitHub gives a file's headings: lower case, punctuation dropped, spaces as hyphens, and a
# repeated heading numbered on.
anchors() {
    unfenced "$1" | sed -nE 's/^ {0,3}#{1,6}[ \t]+//p' | sed -E 's/[ \t]+#+[ \t]*$//' \
        | tr '[:upper:]' '[:lower:]' | sed -E 's/[^[:alnum:] _-]//g; s/ /-/g' \
        | awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

# Each link's target as LINE<TAB>TARGET: inline links and images, and reference definitions. Code
# spans are dropped first, so that code that looks like a link is not read as one.
targets() {
    unfenced "$1" | awk '{
        line = $0
        gsub(/`[^`]*`/, "", line)
        if (match(line, /^ ? ? ?\[[^]]+\]:[ \t]*[^ \t]+/)) {
            def = substr(line, RSTART, RLENGTH)
            sub(/^ ? ? ?\[[^]]+\]:[ \t]*/, "", def)
            print NR "\t" def
            next
        }
        while (match(line, /\]\([^)]*\)/)) {
            target = substr(line, RSTART + 2, RLENGTH - 3)
            line = substr(line, RSTART + RLENGTH)
            sub(/^[ \t]+/, "", target)
            sub(/[ \t].*$/, "", target)
            gsub(/^<|>$/, "", target)
            print NR "\t" target
        }
    }'
}

failures=0
checked=0
for file in "${files[@]}"; do
    dir=$(dirname "$file")
    while IFS=$'\t' read -r line target; do
        case $target in
            '' | [a-zA-Z]*:* | //*) continue ;;
        esac
        checked=$((checked + 1))
        path=${target%%#*}
        anchor=
        [[ $target == *'#'* ]] && anchor=${target#*#}
        path=$(printf '%b' "${path//%/\\x}")
        if [ -z "$path" ]; then
            resolved=$file
        elif [[ $path == /* ]]; then
            resolved=.$path
        else
            resolved=$dir/$path
        fi
        if [ ! -e "$resolved" ]; then
            echo "$file:$line: $target: no such file" >&2
            failures=$((failures + 1))
        elif [ -n "$anchor" ] && [[ $resolved == *.md ]] && ! anchors "$resolved" | grep -qxF -- "$anchor"; then
            echo "$file:$line: $target: no such heading in $resolved" >&2
            failures=$((failures + 1))
        fi
    done < <(targets "$file")
done

echo "${#files[@]} files, $checked relative links, $failures broken"
[ "$failures" -eq 0 ]
