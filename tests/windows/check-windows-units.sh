#!/usr/bin/env bash
# Builds the Qt-free units with their Windows branches using MinGW, and runs them under Wine.
# Usage: check-windows-units.sh SOURCE_DIR
# Exits 77 (skipped) when MinGW or Wine is missing.
set -euo pipefail

source_dir=$1
compiler=x86_64-w64-mingw32-g++-posix
wine=$(command -v wine64 || command -v wine || true)
[[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
if ! command -v "$compiler" >/dev/null || [[ ! -x "$wine" ]]; then
    echo "SKIPPED: MinGW ($compiler) or Wine is missing;" \
         "bash tools/install-deps.sh --test installs them"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$compiler" -std=c++17 -Wall -Wextra -Werror -O1 -static \
    -I"$source_dir/cli" -I"$source_dir/browser/pagetext" \
    "$source_dir/tests/windows/windows_units.cpp" \
    "$source_dir/cli/ConsoleOutput.cpp" \
    "$source_dir/browser/pagetext/SystemCodePages.cpp" \
    -o "$work/windows_units.exe" || fail "MinGW could not build the units"

# A private Wine prefix, made on first use, without a display or Wine's own messages.
export WINEPREFIX="$work/wine" WINEDEBUG=-all DISPLAY=
"$wine" "$work/windows_units.exe" >"$work/stdout" 2>"$work/stderr" ||
    { cat "$work/stderr"; fail "windows_units.exe failed under Wine"; }

# Redirected stdout is in binary mode: exactly the UTF-8 bytes written, "\n" not made "\r\n".
printf '第一行\n第二行\r\nend\n' >"$work/expected"
cmp "$work/expected" "$work/stdout" ||
    fail "stdout differs: $(od -c "$work/stdout" | head -5)"
echo "Windows units passed under Wine"
