#!/usr/bin/env bash
# Builds sornela.exe, sornela-cli.exe and the test programs for Windows into build-windows/ with Qt's
# toolchain file (which loads ours), against the Qt and the libraries of the cache.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

if [ ! -f "$qt_dir/done" ]; then
    echo "Qt for Windows is not built yet: tools/windows/build.sh qt" >&2
    exit 1
fi
build="$source_dir/build-windows"
export SORNELA_WINDOWS_PREFIX="$deps_prefix"
export PKG_CONFIG_LIBDIR="$deps_prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
    low cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain_file" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_PREFIX_PATH="$deps_prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine.sh" \
        -DSORNELA_BENCH=OFF "${launcher[@]}"
fi
low cmake --build "$build" --parallel "${SORNELA_WINDOWS_JOBS:-2}"
