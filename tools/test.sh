#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: once in the normal build, then again in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, which also runs each
# fuzzer for a short while; between them, the tree-construction suite in optimised builds
# (tools/test-optimised-builds.sh); last, the Windows stage (tools/windows/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build.sh --test
source tools/compiler-cache.sh
(cd build && ctest --output-on-failure)
bash tools/test-optimised-builds.sh

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRISVANE_SANITIZE=ON -DBRISVANE_FUZZ=ON -DBRISVANE_BENCH=OFF >/dev/null
cmake --build build-sanitize --parallel "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
(cd build-sanitize && ctest --output-on-failure)

# The Windows build under Wine, when the Windows SDK has been built on this machine.
bash tools/windows/test-windows.sh
