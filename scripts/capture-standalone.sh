#!/usr/bin/env bash
# Starts the stand-alone app on a virtual display with no audio device, captures the screen
# once its window is up, then quits it. Writes out/standalone.png (or the path given).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-out/standalone.png}
app=build/Orvalis_artefacts/Release/Standalone/Orvalis

scripts/build.sh > /dev/null

missing=()
for p in x11-apps x11-utils netpbm; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -KILL "$app_pid" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
sleep 1

# A private settings folder, so a saved audio set-up of the user's plays no part.
export HOME=$(mktemp -d)
"$app" > "$HOME/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 100); do
    xwininfo -root -tree 2> /dev/null | grep -q '"Orvalis"' && break
    kill -0 "$app_pid" 2> /dev/null || { echo "capture-standalone: the app exited at start" >&2; cat "$HOME/app.log" >&2; exit 1; }
    sleep 0.2
done
xwininfo -root -tree | grep -q '"Orvalis"' || { echo "capture-standalone: no Orvalis window after 20 s" >&2; exit 1; }
sleep 2 # the first paint and a few timer ticks

mkdir -p "$(dirname "$out")"
xwd -root -silent | xwdtopnm 2> /dev/null | pnmtopng > "$out.tmp" 2> /dev/null
mv "$out.tmp" "$out"

kill -TERM "$app_pid"
for _ in $(seq 1 50); do
    kill -0 "$app_pid" 2> /dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2> /dev/null; then
    echo "capture-standalone: the app did not quit on SIGTERM within 5 s" >&2
    exit 1
fi
app_pid=""
echo "wrote $out"
