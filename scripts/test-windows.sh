#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, on the display it is given (scripts/test.sh starts it
# under Xvfb, after both builds): the Windows suites, then the Windows programs against Linux's.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
    echo "scripts/test-windows.sh needs a display: run it as scripts/test.sh does, under xvfb-run" >&2
    exit 2
fi

# Wine keeps a Windows folder tree of its own: a new one for each run, so that nothing of an earlier
# run's settings plays a part.
WINEPREFIX=$(mktemp -d /tmp/orvalis-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
# Wine reads a program's words in the locale's character set: the tests give it file names in UTF-8.
export LC_ALL=C.UTF-8
trap '/usr/lib/wine/wineserver --kill 2> /dev/null; rm -rf "$WINEPREFIX"' EXIT
# One Wine server for the whole run: one started by a program's launch would hold that program's output
# open until it idles out.
/usr/lib/wine/wineserver --persistent
/usr/lib/wine/wine64 wineboot --init > /dev/null 2>&1
# The desktop (explorer.exe /desktop) closes a second after its last program ends, and the next
# program starts another, which inherits that program's output and holds it open for some 12 s
# after the program is done. A program idling on the desktop all run long keeps the one wineboot
# started, whose output goes nowhere: a command prompt reading a pipe that never ends, as it holds
# the writing end too. The trap's end of the server ends it.
mkfifo "$WINEPREFIX/idle"
/usr/lib/wine/wine64 cmd <> "$WINEPREFIX/idle" > /dev/null 2>&1 &

ctest --test-dir build-windows --output-on-failure --timeout 600
ctest --test-dir build --output-on-failure --timeout 600 --label-regex windows
