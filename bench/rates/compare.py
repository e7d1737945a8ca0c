#!/usr/bin/env python3
"""Compares each whole minute's per-app figures in a history.sqlite with the /proc truth that
`bench_rates_load truth` recorded at the minute's bounds.

    compare.py <history.sqlite> <truth file> <processor count>

Stored processor figures are percent of the whole machine (all processors); disk figures are
written bytes per second. The truth of a workload is the change of its processes' counters
over the minute divided by the minute's measured length; rates-reap is charged only with its
own thread's writes, not its reaped children's. Errors are given where the truth is large
enough to be told apart from rounding: 0.5 % of one processor, 0.25 MB/s."""
import sqlite3
import sys
from collections import defaultdict

CPU_FLOOR = 0.5   # percent of one processor
DISK_FLOOR = 0.25e6
LIMIT = 10.0      # percent


def read_truth(path):
    # minute -> name -> [seconds, cpu seconds, written bytes, own written bytes], summed over pids
    samples = defaultdict(lambda: defaultdict(lambda: [0.0, 0.0, 0, 0]))
    for line in open(path):
        if line.startswith('#') or not line.strip():
            continue
        ts, name, _pid, cpu, wide, own = line.split()
        minute = int(round(float(ts) / 60)) * 60
        # The reading taken at the recorder's start lies inside a minute.
        if abs(float(ts) - minute) > 5:
            continue
        entry = samples[minute][name]
        entry[0] = float(ts)
        entry[1] += float(cpu)
        entry[2] += int(wide)
        entry[3] += int(own)
    return samples


def main():
    history, truth_path, cores = sys.argv[1], sys.argv[2], float(sys.argv[3])
    truth = read_truth(truth_path)
    db = sqlite3.connect(history)
    # Minutes the app wrote; the recorder may go on past the app's end.
    last = db.execute("SELECT MAX(ts) FROM system").fetchone()[0] or 0
    minutes = sorted(m for m in truth if m <= last + 60)
    worst = 0.0
    print(f"{'workload':14} {'minute':6} {'cpu app':>8} {'truth':>8} {'err %':>7}   "
          f"{'MB/s app':>8} {'truth':>8} {'err %':>7}")
    for start, end in zip(minutes, minutes[1:]):
        if end - start != 60:
            continue
        for name in sorted(truth[start]):
            if name not in truth[end]:
                continue
            a, b = truth[start][name], truth[end][name]
            seconds = b[0] - a[0]
            if seconds <= 0:
                continue
            # Percent of the whole machine, like the stored figure.
            cpu_truth = (b[1] - a[1]) / seconds / cores * 100
            own = name == 'rates-reap'
            disk_truth = ((b[3] - a[3]) if own else (b[2] - a[2])) / seconds
            # App rows name their app by number and keep thousandths of a percent, whole bytes.
            row = db.execute("SELECT m.cpu / 1000.0, m.disk_write FROM app_minutes m JOIN app_names n "
                             "ON n.id = m.app_id WHERE m.ts = ? AND n.app = ?", (start, 'proc:' + name)).fetchone()
            cpu_app, disk_app = (row[0] or 0.0, row[1] or 0.0) if row else (0.0, 0.0)
            cells = []
            for app, true, floor in ((cpu_app, cpu_truth, CPU_FLOOR / cores), (disk_app / 1e6, disk_truth / 1e6,
                                                                              DISK_FLOOR / 1e6)):
                if true >= floor:
                    error = (app - true) / true * 100
                    worst = max(worst, abs(error))
                    cells.append(f"{app:8.3f} {true:8.3f} {error:+7.1f}")
                else:
                    cells.append(f"{app:8.3f} {true:8.3f} {'-':>7}")
            clock = f"{start // 3600 % 24:02d}:{start // 60 % 60:02d}"
            print(f"{name:14} {clock:6} {cells[0]}   {cells[1]}" + ("" if row else "   (no row)"))
    print(f"largest error {worst:.1f} % ({'within' if worst <= LIMIT else 'beyond'} {LIMIT:.0f} %)")


if __name__ == '__main__':
    main()
