#!/usr/bin/env bash
# The Windows stage of the test suite: the cross build, the suites under Wine, and the
# installer installed, started, used and uninstalled under Wine. Skipped, saying so, while the
# Windows SDK is not built: building it takes about an hour, too long for a test run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/windows/sdk-version.sh

if [[ ! -f "$sdk_stamp" ]]; then
    echo "Windows stage skipped: no Windows SDK in $sdk_prefix (bash tools/windows/build-sdk.sh builds it)"
    exit 0
fi
bash tools/install-missing.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis zip \
    unzip xvfb xauth xdotool imagemagick qt6-translations-l10n fonts-wqy-microhei
export BRISVANE_WINDOWS_SDK=$sdk_prefix
cmake --preset windows-cross >/dev/null
cmake --build build-windows --parallel "$(nproc)"
cd build-windows
ctest --output-on-failure
