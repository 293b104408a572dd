#!/usr/bin/env bash
# Configures and builds into build/ (incremental on a second run).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh "$@"
source tools/compiler-cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
