#!/usr/bin/env bash
# Reads the import table of every .exe and .dll in a Windows program folder and checks that
# each DLL it names is in the folder or is part of Windows, so that no program or plugin fails
# to start with "the code execution cannot proceed because X.dll was not found".
# Usage: check-dlls.sh FOLDER|PACKAGE.zip
set -euo pipefail
folder=$1
if [[ "$folder" == *.zip ]]; then
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    unzip -q "$folder" -d "$unpacked"
    folder=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
    [[ $(wc -l <<<"$folder") == 1 ]] || { echo "FAIL: $1 holds not one folder"; exit 1; }
fi
objdump=x86_64-w64-mingw32-objdump

# DLLs every Windows 10 and 11 has, in lower case.
system_dlls=" advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll
 d3d11.dll d3d12.dll d3d9.dll dnsapi.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll
 iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll ncrypt.dll netapi32.dll ntdll.dll ole32.dll
 oleaut32.dll secur32.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll
 uxtheme.dll version.dll winhttp.dll winmm.dll ws2_32.dll wtsapi32.dll "
system_dlls=" $(tr -s ' \n' '  ' <<<"$system_dlls") "

declare -A shipped
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    shipped[${name,,}]=1
done < <(find "$folder" -maxdepth 1 -iname '*.dll' -print0)

failures=0 checked=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    imports=$("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    [[ -n "$imports" ]] || { echo "FAIL: no import table read from $file"; failures=$((failures + 1)); }
    while IFS= read -r dll; do
        [[ -n "$dll" ]] || continue
        lower=${dll,,}
        if [[ -n "${shipped[$lower]:-}" || "$system_dlls" == *" $lower "* ||
              "$lower" == api-ms-win-* || "$lower" == ext-ms-* ]]; then
            continue
        fi
        echo "FAIL: ${file#"$folder"/} needs $dll, which is neither shipped nor part of Windows"
        failures=$((failures + 1))
    done <<<"$imports"
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

((checked > 0)) || { echo "FAIL: no .exe or .dll in $folder"; exit 1; }
((failures == 0)) || exit 1
echo "All DLLs that the $checked programs and libraries in $folder import are there."
