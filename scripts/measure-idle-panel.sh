#!/usr/bin/env bash
# What the stand-alone app costs with its panel open and nothing moving: starts it on a virtual
# display with no sound card, lets it settle, then prints the CPU it and the X server used over
# a measured interval, in milliseconds a second (utime + stime from /proc/PID/stat).
#   measure-idle-panel.sh [SECONDS] [APP]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
app=${2:-build/Orvalis_artefacts/Release/Standalone/Orvalis}
[ -x "$app" ] || { echo "measure-idle-panel: no app at $app (build it first)" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "measure-idle-panel: needs Xvfb" >&2; exit 1; }

display=":$((300 + RANDOM % 300))"
Xvfb "$display" -screen 0 1280x960x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
app_pid=""
home=$(mktemp -d)
cleanup() {
    if [ -n "$app_pid" ]; then
        kill -KILL "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
    fi
    kill "$xvfb" 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done

# A private home, so no saved audio set-up or size of the user's plays a part; no sound card,
# so the app runs with no device and nothing reaches the meter.
HOME=$home "$app" > "$home/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 100); do
    xwininfo -root -tree 2> /dev/null | grep -q '"Orvalis"' && break
    kill -0 "$app_pid" 2> /dev/null || { echo "measure-idle-panel: the app exited at start" >&2; cat "$home/app.log" >&2; exit 1; }
    sleep 0.2
done
xwininfo -root -tree 2> /dev/null | grep -q '"Orvalis"' || { echo "measure-idle-panel: no window after 20 s" >&2; exit 1; }
sleep 3 # the first paint, the meter's fall to its floor and the first preset check

ticks=$(getconf CLK_TCK)
# utime + stime, fields 14 and 15; the name in field 2 may hold spaces, so count after its ')'.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# The same in nanoseconds, summed over the app's threads: finer than the clock ticks above.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'; }

app_before=$(cpu_ticks "$app_pid")
x_before=$(cpu_ticks "$xvfb")
app_ns_before=$(cpu_ns "$app_pid")
start=$(date +%s.%N)
sleep "$seconds"
app_after=$(cpu_ticks "$app_pid")
x_after=$(cpu_ticks "$xvfb")
app_ns_after=$(cpu_ns "$app_pid")
end=$(date +%s.%N)

awk -v a="$((app_after - app_before))" -v x="$((x_after - x_before))" -v ns="$((app_ns_after - app_ns_before))" \
    -v hz="$ticks" -v t0="$start" -v t1="$end" '
BEGIN {
    wall = t1 - t0
    printf "idle panel: app %.1f ms/s (threads %.2f ms/s), X server %.1f ms/s over %.1f s\n",
        1000 * a / hz / wall, ns / 1e6 / wall, 1000 * x / hz / wall, wall
}'
