#!/usr/bin/env bash
# The Windows stage of the test suite: the cross build, its suites under Wine, and the package
# checked, installed, used and uninstalled under Wine. Skipped, saying so, while the Windows SDK
# is not built: building it takes about an hour, too long for a test run.
# Expects the native build in build/ (tools/test.sh makes it first): the Windows lookup's line is
# compared with its brisvane-query's.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/windows/sdk-version.sh

if [[ ! -f "$sdk_stamp" ]]; then
    echo "Windows stage skipped: no Windows SDK in $sdk_prefix (bash tools/windows/build-sdk.sh builds it)"
    exit 0
fi
bash tools/install-missing.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis zip \
    unzip openssl python3 xvfb xauth xdotool imagemagick qt6-translations-l10n fonts-wqy-microhei
source tools/compiler-cache.sh
export BRISVANE_WINDOWS_SDK=$sdk_prefix
cmake --preset windows-cross >/dev/null
cmake --build build-windows --parallel "$(nproc)"
# A display for the suites that use Qt's windows platform; the others run offscreen. A suite
# that fails gets a second run: under an emulator on a busy machine, the timing cases can miss
# their marks.
cd build-windows
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure --repeat until-pass:2
