#!/usr/bin/env bash
# Processor time of the app model's sampling loop against top, btop and htop at the same
# cadence, measured from outside (/proc/<pid>/stat) over the same stretch, with the machine
# padded to about 500 and then about 3 000 processes. Each comparison runs `rounds` times.
# The stretch starts `warm` seconds into a phase, past every program's start-up: the figures
# are the steady cost of running.
# An earlier build of the loop, when given, runs beside the current one in every phase.
# Needs top (procps), btop, htop and tmux; a measuring tool, not run in CI.
#
#   bench/appmodel/compare-cpu.sh <bench_appmodel_loop> [seconds] [rounds] [earlier bench_appmodel_loop]
set -euo pipefail
loop=$1
seconds=${2:-120}
rounds=${3:-1}
earlier=${4:-}
sleepersProgram=$(dirname "$loop")/../sleepers/bench_sleepers
ticks=$(getconf CLK_TCK)
work=$(mktemp -d)
sleepers=
cleanup() {
    [[ -n $sleepers ]] && kill "$sleepers" 2>/dev/null && wait "$sleepers" 2>/dev/null || true
    tmux kill-session -t orvalis-cmp-btop 2>/dev/null || true
    tmux kill-session -t orvalis-cmp-htop 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

processes() { ls /proc | grep -c '^[0-9]'; }

# Pads the machine to about $1 processes with idle children of one helper (killed and reaped
# when the helper is stopped).
pad_to() {
    if [[ -n $sleepers ]]; then
        kill "$sleepers"
        wait "$sleepers" 2>/dev/null || true
        sleepers=
    fi
    local missing=$(($1 - $(processes)))
    ((missing > 0)) || return 0
    "$sleepersProgram" "$missing" > "$work/sleepers.out" &
    sleepers=$!
    until [[ -s $work/sleepers.out ]]; do sleep 0.2; done
}

warm=30

cpu_seconds() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }
# Processor seconds since the start of the stretch; $2 is the reading taken then.
cpu_since() { awk -v now="$(cpu_seconds "$1")" -v then="$2" 'BEGIN { printf "%.2f", now - then }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The pid of the program a tmux pane runs.
pane_program() {
    local pane
    pane=$(tmux list-panes -t "$1" -F '#{pane_pid}')
    pgrep -P "$pane" "$2" || echo "$pane"
}

# One phase: the loop (and the earlier loop), top and, while watched, btop and htop side by
# side for `seconds`.
phase() {
    local watched=$1 cadence=$2
    # The loops outlive the stretch, so that they are still there to be read at its end; they
    # are stopped then.
    "$loop" $((seconds + 60)) "$watched" > /dev/null &
    local loopPid=$! earlierPid=
    if [[ -n $earlier ]]; then
        "$earlier" $((seconds + 60)) "$watched" > /dev/null &
        earlierPid=$!
    fi
    top -b -d "$cadence" > /dev/null &
    local topPid=$! btopPid= htopPid=
    if [[ $watched == watched ]]; then
        mkdir -p "$work/config/btop" "$work/config/htop"
        printf 'update_ms = %d\n' $((cadence * 1000)) > "$work/config/btop/btop.conf"
        tmux new-session -d -s orvalis-cmp-btop -x 160 -y 48 \
            "env LANG=C.UTF-8 XDG_CONFIG_HOME=$work/config btop --utf-force"
        tmux new-session -d -s orvalis-cmp-htop -x 160 -y 48 \
            "env LANG=C.UTF-8 HOME=$work XDG_CONFIG_HOME=$work/config htop -d $((cadence * 10))"
        sleep 1
        btopPid=$(pane_program orvalis-cmp-btop btop)
        htopPid=$(pane_program orvalis-cmp-htop htop)
        sleep $((warm - 1))
    else
        sleep "$warm"
    fi
    local -A start
    for pid in $loopPid $earlierPid $topPid $btopPid $htopPid; do start[$pid]=$(cpu_seconds "$pid"); done
    sleep $((seconds - warm - 1))
    local loopCpu topCpu line
    loopCpu=$(cpu_since "$loopPid" "${start[$loopPid]}")
    topCpu=$(cpu_since "$topPid" "${start[$topPid]}")
    line="app model ${loopCpu} s, top ${topCpu} s (app/top $(ratio "$loopCpu" "$topCpu"))"
    if [[ -n $btopPid ]]; then
        local btopCpu htopCpu
        btopCpu=$(cpu_since "$btopPid" "${start[$btopPid]}")
        htopCpu=$(cpu_since "$htopPid" "${start[$htopPid]}")
        line+=", btop ${btopCpu} s (app/btop $(ratio "$loopCpu" "$btopCpu")), htop ${htopCpu} s (app/htop $(ratio "$loopCpu" "$htopCpu"))"
    fi
    if [[ -n $earlierPid ]]; then
        local earlierCpu
        earlierCpu=$(cpu_since "$earlierPid" "${start[$earlierPid]}")
        line+=", earlier app model ${earlierCpu} s (earlier/top $(ratio "$earlierCpu" "$topCpu"))"
    fi
    kill "$topPid" $loopPid $earlierPid || true
    tmux kill-session -t orvalis-cmp-btop 2>/dev/null || true
    tmux kill-session -t orvalis-cmp-htop 2>/dev/null || true
    wait "$topPid" $loopPid $earlierPid 2>/dev/null || true
    echo "$watched (${cadence}-s cadence, $((seconds - warm - 1)) s from ${warm} s in, $(processes) processes): $line"
}

for target in 500 3000; do
    pad_to "$target"
    for ((round = 1; round <= rounds; round++)); do
        phase unwatched 10
        phase watched 2
    done
done
