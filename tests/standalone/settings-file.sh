#!/usr/bin/env bash
# The stand-alone app starts whatever its own settings file holds: one it cannot read is set aside
# with its bytes intact, and one it wrote itself is read as it was. Needs a display.
#   settings-file.sh APP
set -uo pipefail

app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
settings="$home/.config/Orvalis.settings"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the app for a few seconds, then quits it as Ctrl-C would, which saves its settings.
# 124 means it was still running when asked to quit.
run_app() {
    HOME="$home" timeout -s INT -k 10 6 "$app" > "$home/app.log" 2>&1
    echo $?
}

# A file the app writes itself is read back, not set aside.
mkdir -p "$home/.config"
status=$(run_app)
[ "$status" = 124 ] || fail "a first start ended with $status: $(cat "$home/app.log")"
[ -s "$settings" ] || fail "no settings file after a first start and quit"
cp "$settings" "$home/written"
status=$(run_app)
[ "$status" = 124 ] || fail "a start with its own settings ended with $status"
ls "$home/.config" | grep -q unreadable && fail "its own settings file was set aside"

check_set_aside() {
    local name=$1
    rm -f "$home/.config/"*
    cp "$home/$name" "$settings"
    status=$(run_app)
    [ "$status" = 124 ] || fail "$name: the app ended with $status at start"
    if cmp -s "$home/$name" "$settings.unreadable"; then
        echo "ok: $name set aside, the app started"
    else
        fail "$name: not kept as Orvalis.settings.unreadable: $(ls "$home/.config")"
    fi
}

repeat() {
    yes "$1" | head -n "$2" | tr -d '\n'
}
{ printf '<PROPERTIES>'; repeat '<a>' 60000; } > "$home/deep"
head -c $(($(stat -c %s "$home/written") / 2)) "$home/written" > "$home/half-written"
{ printf '<PROPERTIES><VALUE name="audioSetup" val="'; repeat '&lt;a&gt;' 60000; printf '"/></PROPERTIES>'; } > "$home/deep-value"
{ printf '<PROPERTIES><VALUE name="x" val="'; repeat '&amp;' 800000; printf '"/></PROPERTIES>'; } > "$home/entities"
for name in deep half-written deep-value entities; do
    check_set_aside "$name"
done

[ "$failures" = 0 ]
