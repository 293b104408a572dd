# Sourced by the build scripts: compiles through ccache when it is installed, with paths taken
# relative to the source folder, so a second clone or a second run reuses what was compiled.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi
