#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those not installed yet.
# With --test, also what the sanitizer build, the fuzzers, the package checks and the
# Windows checks (MinGW, Wine) need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev zlib1g-dev libbrotli-dev libzstd-dev
    libsqlite3-dev libssl-dev
    fonts-wqy-microhei qt6-translations-l10n
)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(clang libclang-rt-14-dev valgrind)
    packages+=(dpkg-dev file desktop-file-utils appstream lintian)
    packages+=(g++-mingw-w64-x86-64-posix wine64)
fi

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
