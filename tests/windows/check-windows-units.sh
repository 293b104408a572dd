#!/usr/bin/env bash
# Builds the Qt-free units with their Windows branches using MinGW, with a version resource,
# and runs them under Wine.
# Usage: check-windows-units.sh SOURCE_DIR VERSION_RC VERSION
# Exits 77 (skipped) when MinGW or Wine is missing.
set -euo pipefail

source_dir=$1 version_rc=$2 version=$3
compiler=x86_64-w64-mingw32-g++-posix
windres=x86_64-w64-mingw32-windres
wine=$(command -v wine64 || command -v wine || true)
[[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
if ! command -v "$compiler" >/dev/null || ! command -v "$windres" >/dev/null ||
   [[ ! -x "$wine" ]]; then
    echo "SKIPPED: MinGW ($compiler) or Wine is missing;" \
         "bash tools/install-deps.sh --test installs them"
    exit 77
fi

wineserver=$(command -v wineserver || true)
[[ -n "$wineserver" ]] || wineserver=/usr/lib/wine/wineserver

work=$(mktemp -d)
cleanup() {
    # Wine's server outlives the program, and may still be filling in the new prefix.
    if [[ -n "${WINEPREFIX:-}" && -x "$wineserver" ]]; then
        "$wineserver" -k 2>/dev/null || true
        timeout 60 "$wineserver" -w 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$windres" "$version_rc" -O coff -o "$work/version.o" ||
    fail "windres could not compile $version_rc"
"$compiler" -std=c++17 -Wall -Wextra -Werror -O1 -static \
    -I"$source_dir/cli" -I"$source_dir/browser/pagetext/encoding" \
    "$source_dir/tests/windows/windows_units.cpp" \
    "$source_dir/cli/ConsoleOutput.cpp" \
    "$source_dir/browser/pagetext/encoding/SystemCodePages.cpp" \
    "$work/version.o" -lversion \
    -o "$work/windows_units.exe" || fail "MinGW could not build the units"

# A private Wine prefix, made on first use, without a display or Wine's own messages.
export WINEPREFIX="$work/wine" WINEDEBUG=-all DISPLAY=
"$wine" "$work/windows_units.exe" "$version" >"$work/stdout" 2>"$work/stderr" ||
    { cat "$work/stderr"; fail "windows_units.exe failed under Wine"; }

# Redirected stdout is in binary mode: exactly the UTF-8 bytes written, "\n" not made "\r\n".
printf '第一行\n第二行\r\nend\n' >"$work/expected"
cmp "$work/expected" "$work/stdout" ||
    fail "stdout differs: $(od -c "$work/stdout" | head -5)"
echo "Windows units passed under Wine"
