#!/usr/bin/env bash
# Runs a cross-built program under Wine, as ctest's emulator: the SDK's Qt DLLs and plugins
# and the MinGW runtime are found through WINEPATH and QT_PLUGIN_PATH, in a Wine prefix of the
# build's own, without Wine's debug messages or a display unless one is set.
# Usage: tools/windows/run-under-wine.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sdk-version.sh"

runtime_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$sdk_prefix/bin;$runtime_dir;/usr/x86_64-w64-mingw32/lib"
export QT_PLUGIN_PATH="$sdk_prefix/plugins"
export WINEPREFIX=${WINEPREFIX:-$here/../../build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
