#!/usr/bin/env python3
"""Runs each tool's lookup command several times and prints a markdown table.

Each --tool is LABEL, EXPECT and a command line (split like a shell would, but run without
one). A run counts only if the command exits 0 and its output contains EXPECT; anything else
stops the benchmark, so a broken tool cannot look fast.
The time of a run is its wall time, unless the tool prints "elapsed_ms=N" (a harness that times
only part of its run), in which case N is used. Peak RSS is the larger of the run's own maximum
resident set (getrusage of the child and every process it waited for) and the largest sum of
proportional set sizes over its whole process tree, sampled every few milliseconds in separate
runs, since a multi-process tool such as Chromium spreads its memory over many processes that
share pages.
"""

import argparse
import os
import re
import shlex
import statistics
import subprocess
import sys
import threading
import time

ELAPSED = re.compile(rb"elapsed_ms=([0-9.]+)")


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", "rb") as f:
            for line in f:
                if line.startswith(b"Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_kb(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(b")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(entry))
    total, stack = 0, [root]
    while stack:
        pid = stack.pop()
        total += pss_kb(pid)
        stack.extend(children.get(pid, []))
    return total


def run_once(command, expect, sample):
    started = time.perf_counter()
    process = subprocess.Popen(shlex.split(command), stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    peak_tree = 0
    stop = threading.Event()

    def sampler():
        nonlocal peak_tree
        while not stop.is_set():
            peak_tree = max(peak_tree, tree_pss_kb(process.pid))
            stop.wait(0.003)

    thread = threading.Thread(target=sampler) if sample else None
    if thread:
        thread.start()
    # Read both pipes to the end before reaping, so the child never blocks on a full pipe.
    out_chunks, err_chunks = [], []
    readers = [threading.Thread(target=lambda p=p, c=c: c.append(p.read()))
               for p, c in ((process.stdout, out_chunks), (process.stderr, err_chunks))]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed_ms = (time.perf_counter() - started) * 1000
    process.returncode = os.waitstatus_to_exitcode(status)
    if thread:
        stop.set()
        thread.join()
    out, err = out_chunks[0], err_chunks[0]
    if process.returncode != 0 or expect.encode() not in out:
        sys.exit(f"run failed (exit {process.returncode}): {command}\n"
                 f"stdout: {out[:500]!r}\nstderr: {err[:500]!r}")
    reported = ELAPSED.search(out)
    if reported:
        elapsed_ms = float(reported.group(1))
    return elapsed_ms, max(usage.ru_maxrss, peak_tree)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", nargs=3, action="append",
                        metavar=("LABEL", "EXPECT", "COMMAND"), required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--rss-runs", type=int, default=3)
    parser.add_argument("--floor", required=True, help="label of the tool the ratios refer to")
    args = parser.parse_args()

    times = {label: [] for label, _, _ in args.tool}
    peaks = {label: 0 for label, _, _ in args.tool}
    for label, expect, command in args.tool:
        run_once(command, expect, sample=False)  # warm caches, like a second use would
    # Round by round, so that a change in the machine's load weighs on every tool alike.
    for round_number in range(args.runs):
        for label, expect, command in args.tool:
            elapsed, rss = run_once(command, expect, sample=False)
            times[label].append(elapsed)
            peaks[label] = max(peaks[label], rss)
        print(f"round {round_number + 1} of {args.runs} done", file=sys.stderr, flush=True)
    for _ in range(args.rss_runs):
        for label, expect, command in args.tool:
            peaks[label] = max(peaks[label], run_once(command, expect, sample=True)[1])

    floor = statistics.median(times[args.floor])
    print(f"| tool | median ms | ratio to {args.floor} | peak RSS MB |")
    print("|---|---:|---:|---:|")
    for label, _, _ in args.tool:
        median = statistics.median(times[label])
        print(f"| {label} | {median:.1f} | {median / floor:.2f} | {peaks[label] / 1024:.1f} |")


if __name__ == "__main__":
    main()
