#!/usr/bin/env bash
# Processor time of the app model's sampling loop against top and btop at the same cadence,
# measured from outside (/proc/<pid>/stat) over the same stretch, with the machine padded to
# about 500 processes. Needs top (procps), btop and tmux.
#
#   bench/appmodel/compare-cpu.sh <path of bench_appmodel_loop> [seconds]
set -euo pipefail
loop=$1
seconds=${2:-120}
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
sleepers=()
cleanup() {
    for pid in "${sleepers[@]}"; do kill "$pid" 2>/dev/null || true; done
    tmux kill-session -t orvalis-cmp-btop 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Pad the machine to about 500 processes so every monitor has the same work per pass.
count=$(ls /proc | grep -c '^[0-9]')
for ((i = count; i < 495; i++)); do
    sleep $((seconds * 3)) &
    sleepers+=($!)
done

cpu_seconds() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }

# One phase: the loop, top and btop side by side for `seconds`.
phase() {
    local watched=$1 cadence=$2
    mkdir -p "$work/btop/btop"
    printf 'update_ms = %d\n' $((cadence * 1000)) > "$work/btop/btop/btop.conf"
    "$loop" "$seconds" "$watched" > "$work/loop.out" &
    local loopPid=$!
    top -b -d "$cadence" > /dev/null &
    local topPid=$!
    tmux new-session -d -s orvalis-cmp-btop -x 160 -y 48 "env LANG=C.UTF-8 XDG_CONFIG_HOME=$work/btop btop --utf-force"
    sleep 1
    local btopPid
    btopPid=$(pgrep -P "$(tmux list-panes -t orvalis-cmp-btop -F '#{pane_pid}')" btop || tmux list-panes -t orvalis-cmp-btop -F '#{pane_pid}')
    sleep $((seconds - 2))
    local loopCpu topCpu btopCpu
    loopCpu=$(cpu_seconds "$loopPid")
    topCpu=$(cpu_seconds "$topPid")
    btopCpu=$(cpu_seconds "$btopPid")
    kill "$topPid" || true
    tmux kill-session -t orvalis-cmp-btop || true
    wait "$loopPid"
    echo "$watched (${cadence}-s cadence, ${seconds} s, $(ls /proc | grep -c '^[0-9]') processes):" \
         "app model ${loopCpu} s, top ${topCpu} s, btop ${btopCpu} s; loop says: $(cat "$work/loop.out")"
}

phase unwatched 10
phase watched 2
