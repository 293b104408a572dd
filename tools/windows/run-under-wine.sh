#!/usr/bin/env bash
# Runs a cross-built program under Wine, as ctest's emulator: the SDK's Qt DLLs and the MinGW
# runtime are found through WINEPATH (Qt finds its plugins beside its DLLs), in a Wine prefix of
# the build's own, without Wine's debug messages or a display unless one is set.
# Usage: tools/windows/run-under-wine.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sdk-version.sh"

runtime_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$sdk_prefix/bin;$runtime_dir;/usr/x86_64-w64-mingw32/lib"
export WINEPREFIX=${WINEPREFIX:-$here/../../build-windows/wine}
source "$here/wine-env.sh"

# Wine hands no QT_ variable on to Windows programs; the user's environment in the registry
# reaches them, with Unix paths as Windows names them.
for name in QT_QPA_PLATFORM QT_QPA_FONTDIR; do
    value=${!name:-}
    if [[ -z "$value" ]]; then
        "$wine" reg delete 'HKCU\Environment' /v "$name" /f >/dev/null 2>&1 || true
        continue
    fi
    [[ "$value" != /* ]] || value="Z:${value//\//\\}"
    "$wine" reg add 'HKCU\Environment' /v "$name" /d "$value" /f >/dev/null 2>&1
done
exec "$wine" "$@"
