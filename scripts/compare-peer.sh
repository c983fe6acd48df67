#!/usr/bin/env bash
# A peer phaser's cost beside ours, per voice-stage, in one sitting on one machine: the peer
# through lilv's lv2bench at its defaults, ours through the benchmark's defaults and heaviest
# setting, each the fastest of several rounds. lv2bench skips our LV2 (the framework's wrapper
# requires the options feature, which lv2bench does not offer), so ours runs through the same
# processBlock in the benchmark, at 48 kHz in blocks of 512 as lv2bench runs. Not part of the tests: it needs the peer's
# package, which the project does not install (apt-get install lilv-utils calf-plugins).
#
#   scripts/compare-peer.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
peer=http://calf.sourceforge.net/plugins/Phaser
peerVoiceStages=12 # its defaults: six stages on each of two channels
frames=480000      # ten seconds at 48 kHz
block=512
bench=build/bench/orvalis_bench

fail() {
    echo "compare-peer: $*" >&2
    exit 2
}

command -v lv2bench >/dev/null || fail "lv2bench is missing: apt-get install lilv-utils"
[ -x "$bench" ] || fail "$bench is missing: build it with scripts/build.sh or scripts/test.sh"
export LV2_PATH=${LV2_PATH:-/usr/lib/lv2}
probe=$(lv2bench -n "$block" -b "$block" "$peer" 2>&1 | awk -v uri="$peer" '$2 == uri { print $1 }')
[ -n "$probe" ] || fail "the peer ($peer) is not in $LV2_PATH: apt-get install calf-plugins"

# Interleaved, so a noisy spell on this shared machine falls on both.
best_peer=""
best_defaults=""
best_heaviest=""
for ((round = 1; round <= rounds; ++round)); do
    seconds=$(lv2bench -n "$frames" -b "$block" "$peer" | awk -v uri="$peer" '$2 == uri { print $1 }')
    ns=$(awk -v s="$seconds" -v f="$frames" 'BEGIN { printf "%.2f", s * 1e9 / f }')
    best_peer=$(awk -v a="$ns" -v b="$best_peer" 'BEGIN { print (b == "" || a < b) ? a : b }')

    ours=$("$bench" --benchmark_filter='^process(Defaults|Heaviest)/0$' --benchmark_min_time=0.5 2>/dev/null)
    d=$(awk '$1 == "processDefaults/0" && $3 == "ns" { print $2 }' <<<"$ours")
    h=$(awk '$1 == "processHeaviest/0" && $3 == "ns" { print $2 }' <<<"$ours")
    [ -n "$d" ] && [ -n "$h" ] || fail "the benchmark printed no figures"
    best_defaults=$(awk -v a="$d" -v b="$best_defaults" 'BEGIN { print (b == "" || a < b) ? a : b }')
    best_heaviest=$(awk -v a="$h" -v b="$best_heaviest" 'BEGIN { print (b == "" || a < b) ? a : b }')
    echo "round $round: peer $ns ns a frame, ours $d (defaults) and $h (heaviest)"
done

# Ours: four voices, of six stages at the defaults and twelve at the heaviest setting.
awk -v peer="$best_peer" -v stages="$peerVoiceStages" -v d="$best_defaults" -v h="$best_heaviest" 'BEGIN {
    p = peer / stages; dv = d / 24; hv = h / 48
    printf "\nper voice-stage, fastest of each:\n"
    printf "  peer phaser at its defaults  %6.2f ns\n", p
    printf "  Orvalis at its defaults      %6.2f ns  (%.2f x faster)\n", dv, p / dv
    printf "  Orvalis at its heaviest      %6.2f ns  (%.2f x faster)\n", hv, p / hv
}'
