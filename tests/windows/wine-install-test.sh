#!/usr/bin/env bash
# The Windows installer, used as a Windows user would use it, under Wine: installed silently into
# a fresh prefix, the installed window started under Xvfb with Qt's windows platform, looked at
# through Win32 calls and driven through the X server and the clipboard, a city looked up with the installed brisvane-query.exe
# over http and https (the test authority trusted through the Windows root store) and compared
# with the native build's line for the same page, and through the proxy set in Internet
# Options, then uninstalled.
# Usage: wine-install-test.sh INSTALLER WINDOW_PROBE NATIVE_QUERY SOURCE_DIR WORK_DIR
set -euo pipefail
installer=$1 probe_exe=$2 native_query=$3 source_dir=$4 work=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f "$installer" ]] || fail "no installer at $installer (cpack makes it)"
[[ -x "$native_query" ]] || fail "no native brisvane-query at $native_query (bash tools/build.sh)"

export WINEPREFIX="$work/prefix" LANG=C.UTF-8
source "$source_dir/tools/windows/wine-env.sh"
rm -rf "$work"
mkdir -p "$work"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# A private display; Xvfb names the number it took.
exec {display_fd}>"$work/display"
# -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
[[ "$DISPLAY" != ":" ]] || fail "Xvfb did not start"

timeout 300 "$wine" wineboot -i >/dev/null 2>&1 || fail "Wine could not make a prefix"
timeout 120 wineserver -w
cp "$probe_exe" "$WINEPREFIX/drive_c/window_probe.exe"
probe() { timeout 120 "$wine" 'C:\window_probe.exe' "$@"; }
installer_path="Z:$(realpath "$installer" | tr / '\\')" # as Windows names it
shortcut() { find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '空气质量指数查询.lnk'; }

echo "--- the installer's pages on a Chinese system"
# A Chinese locale of the test's own, so that the machine's settings stay as they are.
mkdir -p "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" 2>/dev/null ||
    [[ -f "$work/locale/zh_CN.UTF-8/LC_CTYPE" ]] || fail "could not make a Chinese locale"
LOCPATH="$work/locale" LANG=zh_CN.UTF-8 "$wine" "$installer_path" >/dev/null 2>&1 &
pids+=($!)
probe wait "空气质量指数查询 安装" 60 >/dev/null || fail "no Chinese installer window"
wineserver -k
timeout 120 wineserver -w

echo "--- install"
timeout 300 "$wine" "$installer_path" /S || fail "the installer failed"
timeout 120 wineserver -w
folder="$WINEPREFIX/drive_c/Program Files/Brisvane"
for program in brisvane.exe brisvane-query.exe brisvane-renderer.exe page-text.exe \
               Uninstall.exe platforms/qwindows.dll translations/qtbase_zh_CN.qm; do
    [[ -f "$folder/$program" ]] || fail "the installer left no $program in $folder"
done
[[ -n "$(shortcut)" ]] || fail "no Start-menu shortcut"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisvane'
"$wine" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 ||
    fail "no entry in Programs and Features"
echo "installed: $(du -sh "$folder" | cut -f1) in C:\\Program Files\\Brisvane, shortcut $(basename "$(shortcut)")"

echo "--- the window"
title=Brisvane1.02.20160109
start=$(date +%s%N)
"$wine" 'C:\Program Files\Brisvane\brisvane.exe' >"$work/window.log" 2>&1 &
window_pid=$!
pids+=("$window_pid")
probe wait "$title" 60 >"$work/geometry" || fail "no window titled $title: $(cat "$work/window.log")"
echo "window shown after $((($(date +%s%N) - start) / 1000000)) ms"
cat "$work/geometry"
grep -qx 'client 390 354' "$work/geometry" || fail "the client area is not 390x354"
grep -qx 'resizable no' "$work/geometry" || fail "the window can be resized"
grep -qx 'maximizable no' "$work/geometry" || fail "the window can be maximised"

sleep 2 # the first paint
read -r x y width height < <(sed -n "s/^screen //p" "$work/geometry")
screenshot() { # NAME: the window's client area, into NAME.png
    import -window root -crop "${width}x${height}+${x}+${y}" +repage "$work/$1.png" ||
        fail "no screenshot"
}
screenshot window-windows

# Qt draws the controls itself, so they are reached at their place in the window, through the
# X server as a user's mouse would, and read back through the clipboard.
at() { # X Y: the client point X,Y on the screen
    echo "$((x + $1)) $((y + $2))"
}
# The city box's edit menu opens (its Chinese texts are on the screenshot of the menu).
xdotool mousemove $(at 150 64) click 3
probe popup "$title" 10 >/dev/null || fail "no context menu on the city box"
screenshot menu-windows
xdotool key Escape

# A double click empties the city box; "查询" then asks for a city, in a message box whose
# texts Ctrl+C copies.
xdotool mousemove $(at 150 64) click --repeat 2 1
sleep 0.5
xdotool mousemove $(at 275 64) click 1
probe wait Ostrelin 10 >/dev/null || fail "no message box titled Ostrelin"
xdotool key ctrl+c
sleep 0.5
probe clipboard >"$work/message"
grep -q '^请输入城市名称\.' "$work/message" || fail "the message box says: $(cat "$work/message")"
grep -q '^确定' "$work/message" || fail "the message box's button is not 确定: $(cat "$work/message")"
xdotool key Return
xdotool mousemove $(at 331 315) click 1
timeout 20 tail --pid="$window_pid" -f /dev/null || fail "the window did not close on 退出"

echo "--- lookups"
start_server() { # ARGUMENT...: lookup-server.py on a free port, which it names in $port
    python3 "$source_dir/tests/windows/lookup-server.py" "$@" >"$work/port" &
    pids+=($!)
    for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
    port=$(cat "$work/port")
    [[ -n "$port" ]] || fail "the lookup server did not start"
}
windows_lookup() { # SCHEME: 北京 looked up by the installed brisvane-query.exe
    timeout 60 "$wine" 'C:\Program Files\Brisvane\brisvane-query.exe' --interval 0 \
        --search-address "$1://127.0.0.1:$port/s?wd=" 北京 >"$work/windows-$1.txt" \
        2>"$work/windows-$1.err" || fail "brisvane-query.exe failed over $1: $(cat "$work/windows-$1.err")"
}
start_server
windows_lookup http
timeout 60 "$native_query" --private --interval 0 \
    --search-address "http://127.0.0.1:$port/s?wd=" 北京 >"$work/linux.txt" ||
    fail "the native brisvane-query failed"
echo "Windows: $(cat "$work/windows-http.txt")"
echo "Linux:   $(cat "$work/linux.txt")"
cmp -s "$work/windows-http.txt" "$work/linux.txt" ||
    fail "the Windows line differs from the Linux line: $(od -c "$work/windows-http.txt" | head -3)"

profile="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/brisvane"
[[ -n "$(ls -A "$profile" 2>/dev/null)" ]] || fail "no profile under %APPDATA%\\brisvane"

# https the way a Windows user's machine trusts a site: its authority in the root store.
tls="$source_dir/tests/support/tls"
openssl x509 -in "$tls/ca.pem" -outform der -out "$WINEPREFIX/drive_c/ca.der"
probe trust 'C:\ca.der' || fail "the root store refused the test authority"
start_server --tls "$tls/server.pem" "$tls/server.key"
windows_lookup https
cmp -s "$work/windows-http.txt" "$work/windows-https.txt" || fail "https gave another line than http"

echo "--- behind the proxy set in Internet Options"
# As a Windows user sets a fixed proxy and its bypass list (Settings, Network, Proxy): Windows
# keeps them in the values wininet reads and in the DefaultConnectionSettings blob WinHTTP
# reads, which is what Qt asks. The blob: version 0x46, a change counter, flags 3 (direct and a
# proxy server), then the server, the bypass list and the (empty) configuration script, each
# a length and its bytes, as DWORDs in little endian.
internet='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
dword() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24)); }
counted() { dword ${#1}; printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
: >"$work/proxy.log" # emptied before each lookup, so written to at its end
python3 "$source_dir/tests/windows/lookup-server.py" >"$work/proxy-port" 2>>"$work/proxy.log" &
pids+=($!)
for _ in $(seq 50); do [[ -s "$work/proxy-port" ]] && break; sleep 0.1; done
proxy_server="127.0.0.1:$(cat "$work/proxy-port")"
[[ "$proxy_server" != "127.0.0.1:" ]] || fail "the proxy did not start"
"$wine" reg add "$internet" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
"$wine" reg add "$internet" /v ProxyServer /d "$proxy_server" /f >/dev/null 2>&1
"$wine" reg add "$internet" /v ProxyOverride /d '<local>' /f >/dev/null 2>&1
"$wine" reg add "$internet\Connections" /v DefaultConnectionSettings /t REG_BINARY \
    /d "$(dword 0x46)$(dword 1)$(dword 3)$(counted "$proxy_server")$(counted '<local>')$(dword 0)$(printf '0%.0s' $(seq 64))" \
    /f >/dev/null 2>&1 || fail "could not set the proxy in the registry"
timeout 120 wineserver -w
start_server
proxy_lookup() { # HOST NAME: 北京 looked up at HOST on the lookup server, into proxy-NAME.txt
    : >"$work/proxy.log"
    timeout 60 "$wine" 'C:\Program Files\Brisvane\brisvane-query.exe' --interval 0 \
        --search-address "http://$1:$port/s?wd=" 北京 >"$work/proxy-$2.txt" \
        2>"$work/proxy-$2.err" || fail "brisvane-query.exe failed at $1: $(cat "$work/proxy-$2.err")"
    cmp -s "$work/windows-http.txt" "$work/proxy-$2.txt" || fail "another line at $1"
}
# 0.0.0.0 is an address but not a loopback one (Qt sends none to a proxy): through it.
proxy_lookup 0.0.0.0 through
grep -q "^http://0.0.0.0:$port/s?wd=" "$work/proxy.log" ||
    fail "the lookup did not go through the proxy of Internet Options: $(cat "$work/proxy.log")"
# A name without a dot is <local>: around it.
proxy_lookup localhost around
[[ ! -s "$work/proxy.log" ]] || fail "<local> went through the proxy: $(cat "$work/proxy.log")"
"$wine" reg add "$internet" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1
"$wine" reg delete "$internet\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1
echo "Internet Options' proxy: through it to 0.0.0.0, around it to localhost (<local>)"

echo "--- uninstall"
timeout 120 "$wine" 'C:\Program Files\Brisvane\Uninstall.exe' /S || fail "the uninstaller failed"
timeout 120 wineserver -w
[[ ! -e "$folder" ]] || fail "left behind: $(find "$folder" | head)"
[[ -z "$(shortcut)" ]] || fail "the shortcut is left behind"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the Programs and Features entry is left"
[[ -n "$(ls -A "$profile")" ]] || fail "the uninstaller took the user's profile"
echo "Installed, used and uninstalled under Wine; the profile stays."
