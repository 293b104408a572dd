#!/usr/bin/env bash
# Time from starting the window program to its window being mapped, under Xvfb, next to a
# minimal Qt Widgets window as the floor. Prints a markdown table.
# Usage: bench/gui-startup.sh [RUNS]    (default 20; BUILD_DIR picks the build, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${BUILD_DIR:-build}

bash tools/install-deps.sh
bash tools/install-missing.sh xvfb xdotool x11-utils python3

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

{
    [[ -f "$build/CMakeCache.txt" ]] ||
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --target brisvane bench-minimal-window bench-minimal-text-window
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# A private display with no TCP listener; Xvfb picks a free number and reports it on fd 3.
# -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
done
xdotool getdisplaygeometry >/dev/null || { echo "no X server answers on $DISPLAY" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb

echo "$runs runs each; load average before: $(cut -d" " -f1-3 /proc/loadavg)" >&2
/usr/bin/python3 bench/gui/measure-startup.py "$runs" \
    "minimal Qt Widgets window=$build/bench/gui/bench-minimal-window" \
    "minimal window with one line of Chinese text=$build/bench/gui/bench-minimal-text-window" \
    "brisvane=$build/app/brisvane"
