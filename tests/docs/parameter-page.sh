#!/usr/bin/env bash
# The parameter page in docs/ is the one the parameter table makes.
#   parameter-page.sh MADE_PAGE DOCS_PAGE
set -euo pipefail
if ! diff -u "$2" "$1"; then
    echo "docs/parameters.md is stale: copy $1 over it" >&2
    exit 1
fi
