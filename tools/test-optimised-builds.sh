#!/usr/bin/env bash
# The HTML parser and its tree-construction suite built as packagers and the Windows build may
# build them, which the test builds do not: at -O3 with functions that cannot be interposed (as
# MinGW compiles them, having no -fPIC), and at -O2 with link-time optimisation, linked as a
# PIE. Both let the compiler inline the tree's link updates into the loops that read the links
# (-O3 within a file, link-time optimisation across files), where a wrong assumption about
# aliasing, ours or the optimiser's, turns a loop into one that never ends
# (docs/gcc-hoisted-child-read.md); ctest's timeout makes that a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/compiler-cache.sh

check() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRISVANE_BENCH=OFF "$@" >/dev/null
    cmake --build "$folder" --target tst_treeconstruction --parallel "$(nproc)"
    (cd "$folder" && ctest -R '^tst_treeconstruction$' --timeout 120 --output-on-failure)
}

check build-O3 -DCMAKE_CXX_FLAGS_RELEASE="-O3 -fno-semantic-interposition -DNDEBUG"
check build-LTO -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-pie
