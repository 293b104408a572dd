#!/usr/bin/env python3
"""Times each program from its start to its window being mapped on the X display in $DISPLAY.

Usage: measure-startup.py RUNS LABEL=PROGRAM...
Polls `xdotool search --onlyvisible --pid PID` until the program's window is viewable, then
ends the program. Prints a markdown table: program, median ms, ratio to the first one.
"""

import statistics
import subprocess
import sys
import tempfile
import time

LIMIT_S = 30


def mapped(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.returncode == 0 and found.stdout.strip() != b""


def start_to_map_ms(program):
    errors = tempfile.TemporaryFile()
    started = time.perf_counter()
    process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=errors)
    try:
        while not mapped(process.pid):
            if process.poll() is not None:
                errors.seek(0)
                sys.exit(f"{program} ended (exit {process.returncode}) before its window mapped:\n"
                         + errors.read()[-2000:].decode(errors="replace"))
            if time.perf_counter() - started > LIMIT_S:
                sys.exit(f"{program}: no window after {LIMIT_S} s")
        return (time.perf_counter() - started) * 1000
    finally:
        process.terminate()
        process.wait()


def main():
    runs = int(sys.argv[1])
    programs = [arg.split("=", 1) for arg in sys.argv[2:]]
    for _, program in programs:
        start_to_map_ms(program)  # warm the page cache
    # Alternating, so that a change in the machine's load weighs on both alike.
    times = {label: [] for label, _ in programs}
    for _ in range(runs):
        for label, program in programs:
            times[label].append(start_to_map_ms(program))
    floor = statistics.median(times[programs[0][0]])
    print("| program | median ms to window mapped | ratio to the minimal window |")
    print("|---|---:|---:|")
    for label, _ in programs:
        median = statistics.median(times[label])
        print(f"| {label} | {median:.1f} | {median / floor:.2f} |")


if __name__ == "__main__":
    main()
