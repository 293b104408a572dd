#!/usr/bin/env bash
# Compares page-text with Debian's Chromium on generated pages (development only, not in CI).
# Installs Chromium and playwright-core (into this folder's node_modules) when missing, builds
# page-text into build/ (or BUILD_DIR) and writes the report to diff-report/ (or --out DIR).
# Usage: tools/diff-chromium/diff-chromium.sh [--pages 600] [--seed 1] [--reduce 40] [--out DIR]
#                                             [--profile classic|wide]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"

bash "$root/tools/install-missing.sh" chromium nodejs
command -v npm >/dev/null || bash "$root/tools/install-missing.sh" npm
[[ -d "$here/node_modules/playwright-core" ]] ||
    (cd "$here" && npm ci --no-audit --no-fund --silent)
[[ -f "$build/build.ninja" || -f "$build/Makefile" ]] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target page-text >/dev/null

exec node "$here/run.mjs" --page-text "$build/tools/page-text/page-text" "$@"
