#!/usr/bin/env bash
# Runs a test program as a user without root's rights, so that a check root's rights would defeat
# (a read-only folder is still writable by root) checks something when the tests run as root. The
# program is copied into a new home of that user's, since the build tree may sit where it cannot go.
# A test that still skips, or none run, fails.
#   as-unprivileged-user.sh PROGRAM [ARGUMENTS]
set -uo pipefail

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp "$1" "$home/program"
shift
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$home"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    run=()
fi
output=$(cd "$home" && env -u DISPLAY HOME="$home" TMPDIR="$home" "${run[@]}" ./program "$@" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '\[  SKIPPED \]' <<< "$output"; then
    echo "FAIL: skipped as $(id -un 65534 2>/dev/null || echo nobody) too"
    exit 1
fi
grep -q '\[  PASSED  \] [1-9]' <<< "$output" || {
    echo "FAIL: no test ran"
    exit 1
}
