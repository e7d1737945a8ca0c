#!/usr/bin/env bash
# Processor time of the app model's sampling loop against top, btop and htop at the same
# cadence, measured from outside over the same stretch, with the machine padded to about 500
# and then about 3 000 desktop-like processes (half never run, a quarter wake every 0.5-3 s, a
# quarter do so on four threads; `padding=idle` for children that never run). Two phases: tray
# only (no window, 10-s cadence, against `top -d 10`) and window open (2-s cadence). Each
# comparison runs `rounds` times.
# The time is the run time the scheduler counts for each thread (/proc/<pid>/task/*/schedstat,
# nanoseconds), not stat's clock ticks: a quiet program uses a tenth of a second or two in a
# stretch, which ticks of 10 ms would blur by 10 % and more. Longer stretches (`seconds`)
# shrink what remains of the noise.
# The stretch starts `warm` seconds into a phase, past every program's start-up: the figures
# are the steady cost of running.
# An earlier build of the loop, when given, runs beside the current one in every phase.
# Needs top (procps), btop, htop and tmux; a measuring tool, not run in CI. The figures are
# also given per cycle of each program's own cadence (ms of processor time per pass).
# On a machine others pad too, run it in a pid namespace of its own, so that every program
# sees the same count and only this run's padding:
#   unshare --pid --fork --mount-proc bench/appmodel/compare-cpu.sh ...
#
#   bench/appmodel/compare-cpu.sh <bench_appmodel_loop> [seconds] [rounds] [earlier bench_appmodel_loop]
# `targets="3000"` or `phases="window"` (or "tray") run only those counts or phases.
set -euo pipefail
loop=$1
seconds=${2:-120}
rounds=${3:-1}
earlier=${4:-}
padding=${padding:-desktop}
sleepersProgram=$(dirname "$loop")/../sleepers/bench_sleepers
work=$(mktemp -d)
sleepers=
# A tmux server of this run's own: btop and htop then run where this script runs (in its pid
# namespace, see below) and beside any other run.
tmux() { command tmux -S "$work/tmux" "$@"; }
cleanup() {
    [[ -n $sleepers ]] && kill "$sleepers" 2>/dev/null && wait "$sleepers" 2>/dev/null || true
    tmux kill-server 2>/dev/null || true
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
    "$sleepersProgram" "$missing" "$padding" > "$work/sleepers.out" &
    sleepers=$!
    until [[ -s $work/sleepers.out ]]; do sleep 0.2; done
}

warm=30

# Follows the run time of every thread of the programs $2... until the file $1 appears, then
# writes "<pid> <seconds>" for each: the run time their threads spent in the stretch. Threads
# born in it count from zero. A thread that ends in it counts up to its last reading, taken
# each second, so at most a second of its running is lost; how many ended goes to stderr.
track() {
    local stop=$1
    shift
    local -A first=() last=() seen=()
    local pid file tid ns rest initial=1
    poll() {
        seen=()
        for pid in "$@"; do
            for file in /proc/"$pid"/task/*/schedstat; do
                read -r ns rest < "$file" 2> /dev/null || continue
                tid=${file%/schedstat}
                tid=$pid/${tid##*/}
                [[ -v first[$tid] ]] || first[$tid]=$((initial ? ns : 0))
                last[$tid]=$ns
                seen[$tid]=1
            done
        done
    }
    poll "$@"
    initial=0
    until [[ -e $stop ]]; do
        sleep 1
        poll "$@"
    done
    local ended=0
    local -A total=()
    for tid in "${!last[@]}"; do
        [[ -v seen[$tid] ]] || ended=$((ended + 1))
        pid=${tid%%/*}
        total[$pid]=$((${total[$pid]:-0} + last[$tid] - first[$tid]))
    done
    ((ended == 0)) || echo "note: $ended thread(s) ended in the stretch; up to a second of each is not counted" >&2
    for pid in "$@"; do
        awk -v pid="$pid" -v ns="${total[$pid]:-0}" 'BEGIN { printf "%s %.3f\n", pid, ns / 1e9 }'
    done
}
per_cycle() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.3f s = %.0f ms/cycle", s, s * 1000 / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The pid of the program a tmux pane runs.
pane_program() {
    local pane
    pane=$(tmux list-panes -t "$1" -F '#{pane_pid}')
    pgrep -P "$pane" "$2" || echo "$pane"
}

# One phase: the loop (and the earlier loop), top, btop and htop side by side for `seconds`,
# all at the phase's cadence.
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
    rm -f "$work/stop"
    track "$work/stop" $loopPid $earlierPid $topPid $btopPid $htopPid > "$work/cpu" &
    local tracker=$!
    sleep $((seconds - warm - 1))
    touch "$work/stop"
    wait "$tracker"
    local -A used
    local pid cpu
    while read -r pid cpu; do used[$pid]=$cpu; done < "$work/cpu"
    local loopCpu topCpu btopCpu htopCpu line cycles=$(((seconds - warm - 1) / cadence))
    loopCpu=${used[$loopPid]}
    topCpu=${used[$topPid]}
    btopCpu=${used[$btopPid]}
    htopCpu=${used[$htopPid]}
    line="app model $(per_cycle "$loopCpu" $cycles), top $(per_cycle "$topCpu" $cycles) (app/top $(ratio "$loopCpu" "$topCpu"))"
    line+=", btop $(per_cycle "$btopCpu" $cycles) (app/btop $(ratio "$loopCpu" "$btopCpu")), htop $(per_cycle "$htopCpu" $cycles) (app/htop $(ratio "$loopCpu" "$htopCpu"))"
    if [[ -n $earlierPid ]]; then
        local earlierCpu
        earlierCpu=${used[$earlierPid]}
        line+=", earlier app model $(per_cycle "$earlierCpu" $cycles) (earlier/top $(ratio "$earlierCpu" "$topCpu"), now/earlier $(ratio "$loopCpu" "$earlierCpu"))"
    fi
    kill "$topPid" $loopPid $earlierPid || true
    tmux kill-session -t orvalis-cmp-btop 2>/dev/null || true
    tmux kill-session -t orvalis-cmp-htop 2>/dev/null || true
    wait "$topPid" $loopPid $earlierPid 2>/dev/null || true
    local mode=$([[ $watched == watched ]] && echo "window open" || echo "tray only")
    echo "$mode (${cadence}-s cadence, $((seconds - warm - 1)) s from ${warm} s in, $(processes) processes): $line"
}

for target in ${targets:-500 3000}; do
    pad_to "$target"
    for ((round = 1; round <= rounds; round++)); do
        if [[ ${phases:-tray window} == *tray* ]]; then phase unwatched 10; fi
        if [[ ${phases:-tray window} == *window* ]]; then phase watched 2; fi
    done
done
