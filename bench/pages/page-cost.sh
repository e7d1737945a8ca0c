#!/usr/bin/env bash
# What the metric pages cost the running app: resident memory (VmRSS, and Pss from
# smaps_rollup) and threads, with the window on the overview, on the CPU page live, on the CPU
# page after each stored range was loaded once, and after every metric page was opened once.
# Each figure is read `settle` seconds after the step, with the processor time the app used
# meanwhile (ms per second), and the threads are listed by name.
#
# The machine is padded to about `processes` desktop-like processes (bench_sleepers). The app
# runs on its own X server (Xvfb) with HOME and XDG_* in a scratch folder; pages are opened by
# page links handed to the running app, ranges picked with the keyboard (xdotool). A
# history.sqlite given as the last argument is copied in first, so that the ranges load real
# minutes. A measuring tool, not run in CI.
#
#   bench/pages/page-cost.sh <Orvalis> <bench_sleepers> [processes=3000] [settle=30] [history.sqlite]
set -euo pipefail
app=$(realpath "$1")
sleepersProgram=$(realpath "$2")
processes=${3:-3000}
settle=${4:-30}
history=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scratch-app.sh" pages

for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 1; }
done

count() { ls /proc | grep -c '^[0-9]'; }
missing=$((processes - $(count)))
((missing > 0)) || missing=0
"$sleepersProgram" "$missing" desktop > "$work/sleepers.out" &
started+=("$!")
until [[ -s $work/sleepers.out ]]; do kill -0 "${started[-1]}" || exit 1; sleep 0.5; done

# An X server of its own, on the first free display number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 2> "$work/xvfb.log" &
started+=("$!")
exec 3>&-
until [[ -s $work/display ]]; do kill -0 "${started[-1]}" || exit 1; sleep 0.2; done
export DISPLAY=:$(head -n 1 "$work/display")

if [[ -n $history ]]; then
    install -d -m 700 "$work/home/.local/share/Orvalis"
    cp "$history" "$work/home/.local/share/Orvalis/history.sqlite"
fi
appEnv+=(QT_QPA_PLATFORM=xcb)

"${appEnv[@]}" "$app" > "$work/app.log" 2>&1 &
appPid=$!
window=$(xdotool search --sync --name ' — Orvalis$' | head -n 1)

# Opens a page in the running app as a page link from the desktop would.
openPage() { "${appEnv[@]}" "$app" "orvalis://page/$1" >> "$work/app.log" 2>&1; }

# Waits until the window's title names the page.
waitForTitle() {
    local deadline=$((SECONDS + 20))
    until [[ $(xdotool getwindowname "$window") == "$1 "* ]]; do
        ((SECONDS < deadline)) || { echo "the window never showed $1" >&2; exit 1; }
        sleep 0.2
    done
}

# Processor time the app has used so far (user and system), in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$appPid/stat"; }
hertz=$(getconf CLK_TCK)

printf '%-30s %8s %8s %8s %8s  %s\n' step 'RSS MiB' 'Pss MiB' threads 'CPU ms/s' 'threads by name'
measure() {
    local before rss pss threads cpu names
    before=$(ticks)
    sleep "$settle"
    cpu=$(awk -v a="$before" -v b="$(ticks)" -v hz="$hertz" -v s="$settle" 'BEGIN { printf "%.1f", (b - a) * 1000 / hz / s }')
    rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$appPid/status")
    pss=$(awk '/^Pss:/ { printf "%.1f", $2 / 1024 }' "/proc/$appPid/smaps_rollup")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$appPid/status")
    names=$(cat /proc/"$appPid"/task/*/comm | sort | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s×%s", sep, substr($0, 2), n; sep = ", " }')
    printf '%-30s %8s %8s %8s %8s  %s\n' "$1" "$rss" "$pss" "$threads" "$cpu" "$names"
}

echo "$(count) processes, load $(cut -d' ' -f1 /proc/loadavg)"
waitForTitle Health
measure overview

openPage cpu
waitForTitle CPU
measure 'cpu, live'

# From the window's first control, back-tab past the list's search field to the range
# picker; each Right picks the next range and loads it.
xdotool windowfocus --sync "$window"
xdotool key --delay 200 Tab Tab Tab shift+Tab
for range in 12h 24h 7d 30d; do
    xdotool key Right
    measure "cpu, $range"
done

for page in memory disk network gpu energy; do
    openPage "$page"
    sleep 3
done
openPage overview
waitForTitle Health
measure 'overview, every page seen'
echo "$(count) processes, load $(cut -d' ' -f1 /proc/loadavg)"
