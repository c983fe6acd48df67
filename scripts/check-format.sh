#!/usr/bin/env bash
# Fails, naming the files, when a C++ source differs from what clang-format makes of it.
#   --fix  rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || format=clang-format

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted (scripts/check-format.sh --fix rewrites them): ${unformatted[*]}" >&2
    exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
