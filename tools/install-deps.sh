#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those not installed yet.
# With --test, also what the sanitizer build and the fuzzers need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev zlib1g-dev
    fonts-wqy-microhei
)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(clang libclang-rt-14-dev valgrind)
fi

bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
