#!/usr/bin/env bash
# Builds what the Windows cross build links against, from Debian's own source packages: Qt 6
# (qtbase) for x86_64-w64-mingw32, brotli, zstd and SQLite. The source packages come from the
# Debian archive this machine's apt uses (tools/windows/apt-sources.py). The result goes into a
# versioned folder outside the build tree (tools/windows/sdk-version.sh) and is reused when it is
# there.
# Takes about an hour on two cores. Usage: tools/windows/build-sdk.sh [--print-prefix]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/sdk-version.sh"

if [[ "${1:-}" == "--print-prefix" ]]; then
    echo "$sdk_prefix"
    exit 0
fi
if [[ -f "$sdk_stamp" ]]; then
    echo "Windows SDK already built: $sdk_prefix" >&2
    exit 0
fi

bash "$here/../install-missing.sh" g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    qt6-base-dev qt6-base-dev-tools cmake ninja-build dpkg-dev xz-utils python3 gcc make tcl

work="$sdk_cache/work-$sdk_name"
mkdir -p "$work"
cd "$work"

# Source packages through an apt configuration of our own: the system's package lists and
# sources stay as they are. Its entries are the system's Debian ones as deb-src, so a mirror, a
# cache or a proxy the machine uses for its packages serves these too.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
eval "$(apt-config shell source_list Dir::Etc::SourceList/f source_parts Dir::Etc::SourceParts/d \
    system_lists Dir::State::Lists/d)"
python3 "$here/apt-sources.py" "$source_list" "$source_parts" "$system_lists" "$apt_dir/parts" >&2
: >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::List-Cleanup=0")
apt-get "${apt_options[@]}" update -qq
fetch_source() { # PACKAGE VERSION: the upstream tarball, checked against the signed lists
    local package=$1 version=$2
    if ! ls "${package}_${version%-*}".orig.tar.* >/dev/null 2>&1; then
        apt-get "${apt_options[@]}" source --download-only -qq "$package=$version"
    fi
}
fetch_source qt6-base "$qt_source_version"
fetch_source brotli "$brotli_source_version"
fetch_source libzstd "$zstd_source_version"
fetch_source sqlite3 "$sqlite_source_version"

# Each step leaves a mark in the work folder, so an interrupted build goes on where it
# stopped (ninja picks up its own progress) instead of starting over.
unpack() { # TARBALL FOLDER
    [[ -f "$2.unpacked" ]] && return
    rm -rf "$2"
    mkdir "$2"
    tar -xf "$1" -C "$2" --strip-components=1
    touch "$2.unpacked"
}

toolchain="$here/mingw-w64-x86_64.cmake"
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$sdk_prefix")

# qtbase: Widgets, Network (Schannel), Concurrent and Test, with its bundled libraries; no GL,
# ICU, OpenSSL or D-Bus. Debian's source has no wintab.h, hence no tablet events.
unpack qt6-base_"${qt_source_version%-*}".orig.tar.xz qtbase
# With OpenGL off, the windows platform plugin still takes the dynamic-GL branches, which need
# OpenGL: make both depend on it.
window_source=qtbase/src/plugins/platforms/windows/qwindowswindow.cpp
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$window_source"
fixed=$(grep -c '^#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)$' "$window_source")
[[ "$fixed" == 2 ]] || { echo "expected two dynamic-GL branches in $window_source, found $fixed" >&2; exit 1; }
cmake -S qtbase -B qtbase-build "${cross[@]}" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=ON -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_icu=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
cmake --build qtbase-build --parallel "$(nproc)"
cmake --install qtbase-build

# brotli, zstd and SQLite, as DLLs with their pkg-config files.
unpack brotli_"${brotli_source_version%-*}".orig.tar.gz brotli
cmake -S brotli -B brotli-build "${cross[@]}" -DBUILD_SHARED_LIBS=ON -DBROTLI_DISABLE_TESTS=ON
cmake --build brotli-build --parallel "$(nproc)"
cmake --install brotli-build

unpack libzstd_"${zstd_source_version%-*}".orig.tar.xz zstd
cmake -S zstd/build/cmake -B zstd-build "${cross[@]}" -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_STATIC=OFF -DZSTD_BUILD_SHARED=ON -DZSTD_MULTITHREAD_SUPPORT=OFF
cmake --build zstd-build --parallel "$(nproc)"
cmake --install zstd-build

# SQLite has no CMake build: its configure, which makes the amalgamation with the build
# machine's compiler and tclsh. The compiler is the toolchain file's.
unpack sqlite3_"${sqlite_source_version%-*}".orig.tar.xz sqlite
mkdir -p sqlite-build
(cd sqlite-build && ../sqlite/configure --build="$(gcc -dumpmachine)" --host=x86_64-w64-mingw32 \
    CC=x86_64-w64-mingw32-gcc-posix --prefix="$sdk_prefix" --enable-shared --disable-static \
    --disable-tcl --disable-readline --disable-editline)
make -C sqlite-build --jobs="$(nproc)"
make -C sqlite-build install

rm -rf "$work"
date -u +%FT%TZ >"$sdk_stamp"
echo "Windows SDK built: $sdk_prefix ($(du -sh "$sdk_prefix" | cut -f1))" >&2
