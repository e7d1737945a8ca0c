#!/usr/bin/env bash
# Runs the app on a loaded machine beside workloads of known rates, then compares the per-app
# processor and disk figures of every whole minute in its history.sqlite with the /proc truth
# of the same minutes (compare.py), and times quits sent from outside while it samples.
#
# The machine is padded to about `padding` idle processes (300 of them wake every few seconds),
# and 8 spinners at nice 19 keep the load at 8 or more. The known workloads are copies of
# bench_rates_load under their own names, each an app of its own:
#   rates-spin     one thread busy 30 % of its time
#   rates-threads  3 long-lived threads, each busy 20 % and writing 2 MB/s
#   rates-write    one thread writing 6 MB/s
#   rates-churn    threads that each write 20 MB at 10 MB/s and end, one after the other
#   rates-reap     writes 1 MB/s itself and reaps children (rates-child) writing 4 MB/s for 3 s
#                  each; only its own megabyte a second is its
# Everything runs on cores 2-7 (`cores` to change). The app runs on the offscreen platform with
# HOME and XDG_* in a scratch folder on disk (writes to a tmpfs count no disk bytes).
#
#   bench/rates/run.sh <Orvalis> <bench_rates_load> [minutes=6] [padding=2800] [quits=5] [out dir]
set -euo pipefail
app=$(realpath "$1")
load=$(realpath "$2")
minutes=${3:-6}
padding=${4:-2800}
quits=${5:-5}
out=${6:-$PWD/rates-out}
cores=${cores:-2-7}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
source "$here/../scratch-app.sh" rates
mkdir -p "$work/bin" "$work/data"
for name in pad load spin threads write churn reap child; do cp "$load" "$work/bin/rates-$name"; done

# Starts a workload in the background and records its pid in `pid`.
begin() {
    taskset -c "$cores" "$@" &
    pid=$!
    started+=("$pid")
}

processes() { ls /proc | grep -c '^[0-9]'; }
missing=$((padding - $(processes)))
((missing > 0)) || missing=0
begin "$work/bin/rates-pad" pad "$missing" 300 > "$work/pad.out"
until [[ -s $work/pad.out ]]; do kill -0 "$pid" || exit 1; sleep 0.5; done
truthArgs=()
for i in 1 2 3 4 5 6 7 8; do
    begin nice -n 19 "$work/bin/rates-load" spin 100
    truthArgs+=("rates-load=$pid")
done
begin "$work/bin/rates-spin" spin 30
truthArgs+=("rates-spin=$pid")
begin "$work/bin/rates-threads" threads 3 20 2 "$work/data"
truthArgs+=("rates-threads=$pid")
begin "$work/bin/rates-write" write 6 "$work/data"
truthArgs+=("rates-write=$pid")
begin "$work/bin/rates-churn" churn 20 10 "$work/data"
truthArgs+=("rates-churn=$pid")
begin "$work/bin/rates-reap" reap "$work/bin/rates-child" 1 4 3 "$work/data"
truthArgs+=("rates-reap=$pid")
begin "$load" truth "$out/truth.txt" "${truthArgs[@]}"

appEnv+=(QT_QPA_PLATFORM=offscreen)
startApp() {
    taskset -c "$cores" "${appEnv[@]}" "$app" >> "$out/app.log" 2>&1 &
    appPid=$!
}

# Waits (up to 10 s) until a pass is in flight: the app's read bytes (rchar) grow, which
# between passes they do not. Sets inPass to yes or no.
waitForPass() {
    local label before now deadline=$((SECONDS + 10))
    read -r label before < "/proc/$appPid/io"
    inPass=no
    while ((SECONDS < deadline)); do
        sleep 0.005
        read -r label now < "/proc/$appPid/io"
        if ((now - before >= 4096)); then
            inPass=yes
            return
        fi
        before=$now
    done
}

# Sends SIGTERM and adds the seconds until the app has ended to quitTimes (not in a subshell:
# only this shell can wait for the app).
quitTimes=()
quitApp() {
    local from to
    from=$(date +%s.%N)
    kill -TERM "$appPid"
    wait "$appPid" || true
    to=$(date +%s.%N)
    appPid=
    quitTimes+=("$(awk -v a="$from" -v b="$to" 'BEGIN { printf "%.3f", b - a }') (in a pass: $inPass)")
}

echo "$(processes) processes, load $(cut -d' ' -f1 /proc/loadavg); app running for $minutes whole minutes"
startApp
# The minute the app starts in is partial; the one after the last is written only once a sample
# of the next minute arrives.
now=$(date +%s)
sleep $(((now / 60 + minutes + 2) * 60 + 5 - now))
echo "$(processes) processes, load $(cut -d' ' -f1 /proc/loadavg)" | tee "$out/machine.txt"
waitForPass
quitApp
history=$(find "$work/home" -name history.sqlite | head -n 1)
sqlite3 "$history" ".backup '$out/history.sqlite'"

# Further quits, each some seconds after a start, as soon as a pass is seen in flight.
for ((i = 1; i < quits; i++)); do
    startApp
    sleep $((4 + i * 3))
    waitForPass
    quitApp
done
printf 'quit after SIGTERM (s): %s\n' "${quitTimes[@]}" | tee "$out/quits.txt"
python3 "$here/compare.py" "$out/history.sqlite" "$out/truth.txt" "$(getconf _NPROCESSORS_ONLN)" | tee "$out/table.txt"
