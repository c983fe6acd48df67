#!/usr/bin/env bash
# The stand-alone app and the renderer's panel snapshot against what a user's home may hold: each
# signal that ends a session saves it as closing the window does; a pipe, a device or a socket where
# a settings file should be never makes them wait; a linked, private or read-only settings file stays
# what it is. Needs a display.
#   signals-and-files.sh APP RENDERER
set -uo pipefail

app=$1
renderer=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
config="$home/.config"
settings="$config/Orvalis.settings"
panel_settings="$config/Orvalis/Orvalis.settings"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the app for 5 s, then sends it the signal. 124: it was running and ended by itself after the
# signal; 137: it had to be killed 10 s later.
run_app() {
    local signal=$1
    HOME="$home" timeout -s "$signal" -k 10 5 "$app" > "$home/app.log" 2>&1
    echo $?
}

holds_the_sound() {
    grep -q 'name="filterState"' "$1" 2>/dev/null
}

fresh() {
    rm -rf "$config"
    mkdir -p "$config/Orvalis"
}

for signal in INT TERM HUP; do
    fresh
    started=$(date +%s)
    status=$(run_app "$signal")
    took=$(($(date +%s) - started))
    [ "$status" = 124 ] || fail "SIG$signal: the app ended with $status"
    [ "$took" -le 8 ] || fail "SIG$signal: the app took $took s to quit"
    holds_the_sound "$settings" && echo "ok: SIG$signal saved the sound" || fail "SIG$signal: the sound was not saved"
done

# Where the panel keeps its zoom: something that is not a file is set aside unread.
make_fifo() { mkfifo "$1"; }
make_zero() { ln -s /dev/zero "$1"; }
make_socket() { python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"; }
for kind in fifo zero socket; do
    fresh
    "make_$kind" "$panel_settings"
    status=$(run_app INT)
    [ "$status" = 124 ] || fail "a $kind as the panel's settings: the app ended with $status"
    if [ -e "$panel_settings.unreadable" ] || [ -L "$panel_settings.unreadable" ]; then
        echo "ok: a $kind as the panel's settings was set aside"
    else
        fail "a $kind as the panel's settings was not set aside: $(ls -l "$config/Orvalis")"
    fi

    fresh
    "make_$kind" "$panel_settings"
    HOME="$home" timeout -k 5 30 "$renderer" --snapshot "$home/panel.png" > "$home/render.log" 2>&1
    status=$?
    [ "$status" = 0 ] && [ -s "$home/panel.png" ] && echo "ok: --snapshot past a $kind" ||
        fail "--snapshot with a $kind as the panel's settings ended with $status: $(cat "$home/render.log")"
    rm -f "$home/panel.png"
done

# The app's own file as a pipe: set aside, and the app starts.
fresh
mkfifo "$settings"
status=$(run_app INT)
[ "$status" = 124 ] || fail "a pipe as the app's settings: the app ended with $status"
[ -p "$settings.unreadable" ] && echo "ok: a pipe as the app's settings was set aside" ||
    fail "a pipe as the app's settings was not set aside: $(ls -l "$config")"

# A link stays a link, and the file it names is the one written.
fresh
mkdir -p "$home/dotfiles"
printf '<PROPERTIES/>' > "$home/dotfiles/orvalis.xml"
ln -s ../dotfiles/orvalis.xml "$settings"
status=$(run_app INT)
[ "$status" = 124 ] || fail "a linked settings file: the app ended with $status"
[ -L "$settings" ] || fail "the link to the settings file was replaced by a file"
holds_the_sound "$home/dotfiles/orvalis.xml" && echo "ok: written through the link" ||
    fail "the file the link names was not written"

# A private file stays private.
fresh
printf '<PROPERTIES/>' > "$settings"
chmod 600 "$settings"
status=$(run_app INT)
mode=$(stat -c %a "$settings")
[ "$mode" = 600 ] && holds_the_sound "$settings" && echo "ok: a private settings file stays 600" ||
    fail "a private settings file came back as $mode (ended with $status)"

# A read-only file is left alone, and the app says so.
fresh
printf '<PROPERTIES/>' > "$settings"
chmod 444 "$settings"
status=$(run_app INT)
[ "$status" = 124 ] || fail "a read-only settings file: the app ended with $status"
[ "$(cat "$settings")" = '<PROPERTIES/>' ] && [ "$(stat -c %a "$settings")" = 444 ] ||
    fail "a read-only settings file was written over"
grep -q 'could not be saved.*read-only' "$home/app.log" && echo "ok: a read-only settings file is left alone and said" ||
    fail "nothing said of the read-only settings file: $(cat "$home/app.log")"

[ "$failures" = 0 ]
