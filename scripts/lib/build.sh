# Sourced by the build scripts: compiles through ccache when it is installed. The base directory
# makes the cache's keys relative to the checkout, so a fresh clone in another folder reuses what
# an earlier one compiled. Sets FERROX_LAUNCHER to the CMake options that say so.
FERROX_LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  CCACHE_BASEDIR="$(pwd)"
  CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR CCACHE_NOHASHDIR
  FERROX_LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
