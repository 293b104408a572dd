#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it as a user's system would see
# it: the desktop entry, the AppStream entry, lintian, the dependencies, the manual page of
# brisvane-query against its --help, and the unpacked programs running.
# Usage: check-package.sh CPACK BUILD_DIR VERSION PAGE_FILE
# Exits 77 (skipped) when the Debian packaging tools are missing.
set -euo pipefail

cpack=$1 build_dir=$2 version=$3 page_file=$4

missing=()
for tool in dpkg-deb dpkg-shlibdeps file gzip desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "SKIPPED: the Debian packaging tools are missing (${missing[*]});" \
         "bash tools/install-deps.sh --test installs them"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb="$work/brisvane_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb") among: $(ls "$work")"
echo "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dependency in libqt6widgets6 fonts-wqy-microhei qt6-translations-l10n; do
    [[ ",$depends" == *[\ ,]$dependency[\ ,]* || ",$depends" == *[\ ,]$dependency ]] ||
        fail "Depends lacks $dependency"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
for path in usr/bin/brisvane usr/bin/brisvane-query usr/bin/brisvane-renderer \
            usr/libexec/brisvane/page-text usr/libexec/brisvane/brisvane-renderer \
            usr/share/applications/brisvane.desktop \
            usr/share/icons/hicolor/48x48/apps/brisvane.png \
            usr/share/icons/hicolor/scalable/apps/brisvane.svg \
            usr/share/man/man1/brisvane.1.gz usr/share/man/man1/brisvane-query.1.gz \
            usr/share/doc/brisvane/copyright usr/share/doc/brisvane/changelog.gz \
            "${metainfo[0]#"$root/"}"; do
    [[ -f "$root/$path" ]] || fail "the package lacks /$path"
done

desktop-file-validate "$root/usr/share/applications/brisvane.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"

# Errors fail the check; the warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"

# The unpacked programs run, with the libraries the Depends line brings.
query="$root/usr/bin/brisvane-query"
[[ "$("$query" --version)" == "brisvane-query $version" ]] ||
    fail "brisvane-query --version printed '$("$query" --version)'"
text=$("$root/usr/libexec/brisvane/page-text" "$page_file") || fail "page-text $page_file"
[[ "$text" == *"北京空气质量指数：85 良"* ]] || fail "page-text printed '$text'"

# Every option of --help is in the manual page.
manual=$(zcat "$root/usr/share/man/man1/brisvane-query.1.gz" | sed 's/\\-/-/g')
for option in $("$query" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,'); do
    [[ "$manual" == *"$option"* ]] || fail "the manual page of brisvane-query lacks $option"
done
echo "package checks passed"
