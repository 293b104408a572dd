#!/usr/bin/env bash
# Builds what a Windows user downloads: build-windows/packages/brisvane-<version>-win64.exe (the
# installer) and brisvane-<version>-win64.zip (the same folder, portable). Builds the Windows SDK
# first when it is not there yet (about an hour on two cores).
# Usage: tools/windows/package.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/windows/sdk-version.sh

bash tools/install-missing.sh nsis zip qt6-translations-l10n
bash tools/windows/build-sdk.sh
export BRISVANE_WINDOWS_SDK=$sdk_prefix
cmake --preset windows-cross >/dev/null
cmake --build build-windows --parallel "$(nproc)"
(cd build-windows && cpack >/dev/null)
ls -l build-windows/packages/*.exe build-windows/packages/*.zip
