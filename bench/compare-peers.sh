#!/usr/bin/env bash
# The lookup side by side with the tools people would use instead, on loopback only: a local
# server serves a 1 MB result page, each tool looks it up RUNS times (median), with peak RSS.
# Prints a markdown table.
# Usage: bench/compare-peers.sh [RUNS]   (default 10; BUILD_DIR picks the build, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${BUILD_DIR:-build}

bash tools/install-deps.sh
bash tools/install-missing.sh chromium python3 python3-requests python3-bs4 curl nodejs
command -v npm >/dev/null || bash tools/install-missing.sh npm
[[ -d bench/peers/node_modules/playwright-core ]] ||
    (cd bench/peers && npm ci --no-audit --no-fund --silent)

work=$(mktemp -d)
server_pid=
cleanup() {
    [[ -z "$server_pid" ]] || kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

{
    [[ -f "$build/CMakeCache.txt" ]] ||
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --target brisvane-query bench-gui-lookup
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

/usr/bin/python3 bench/peers/make-result-page.py "$work/page.html"
/usr/bin/python3 bench/peers/result-page-server.py --log "$work/requests" "$work/page.html" \
    >"$work/port" &
server_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/port" ]] && break
    sleep 0.05
done
[[ -s "$work/port" ]] || { echo "the page server did not start" >&2; exit 1; }
address="http://127.0.0.1:$(head -1 "$work/port")/s?wd="

# Every tool talks to the loopback server only; proxies from the environment stay out of it.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
export QT_QPA_PLATFORM=offscreen

cities=(北京 上海 广州 深圳 杭州 天津 成都 南京 西安 武汉)
# A profile of the benchmark's own, which has made its first visit: each measured lookup is then
# one request, as for a user whose profile knows the site. No pause between the ten cities: the
# pause is a wait by design, not the engine's time.
query="$build/cli/brisvane-query --profile $work/profile --interval 0 --search-address '$address'"
eval "$query 北京" >/dev/null
echo "page: $(stat -c %s "$work/page.html") bytes; $runs runs per tool; $(nproc) cores;" \
    "load average before: $(cut -d" " -f1-3 /proc/loadavg)" >&2
/usr/bin/python3 bench/peers/measure-tools.py --runs "$runs" --floor curl \
    --tool curl 200 \
    "curl -sS -o /dev/null -w %{http_code} '${address}北京空气质量指数'" \
    --tool "brisvane-query, 1 city" "北京空气质量指数：85" \
    "$query 北京" \
    --tool "brisvane-query, 10 cities" "武汉空气质量指数：85" \
    "$query ${cities[*]}" \
    --tool "brisvane window, 查询 to result line" "北京空气质量指数：85" \
    "$build/bench/gui/bench-gui-lookup '$address' 北京" \
    --tool "python3 requests + BeautifulSoup" "北京空气质量指数：85" \
    "/usr/bin/python3 bench/peers/python-lookup.py '$address' 北京" \
    --tool "headless Chromium (playwright-core)" "北京空气质量指数：85" \
    "node bench/peers/chromium-lookup.mjs '$address' 北京"

# What one lookup sends: the search alone once the profile knows the site; a new visitor's
# lookup visits the home page first.
requests_of() {
    local before
    before=$(wc -l <"$work/requests")
    eval "$1" >/dev/null
    echo $(($(wc -l <"$work/requests") - before))
}
echo
echo "| brisvane-query, 1 city | requests sent |"
echo "|---|---:|"
echo "| profile that knows the site | $(requests_of "$query 北京") |"
echo "| new profile (--private) | $(requests_of "$build/cli/brisvane-query --private --search-address '$address' 北京") |"
