# The Windows SDK's pinned sources and where it is kept; sourced by the Windows scripts.
qt_source_version=6.4.2+dfsg-10
brotli_source_version=1.0.9-2
zstd_source_version=1.5.4+dfsg2-5
sqlite_source_version=3.40.1-2+deb12u2
# Raise when the way the SDK is built changes, so an old cache is not reused.
sdk_recipe=1

sdk_cache=${BRISVANE_WINDOWS_SDK_CACHE:-/var/cache/brisvane/windows-sdk}
sdk_name="qt-${qt_source_version}_brotli-${brotli_source_version}_zstd-${zstd_source_version}"
sdk_name+="_sqlite-${sqlite_source_version}_r${sdk_recipe}"
sdk_name=${sdk_name//+/-}
sdk_prefix="$sdk_cache/$sdk_name"
# Written last, so a half-built SDK is never taken for a finished one.
sdk_stamp="$sdk_prefix/.complete"
