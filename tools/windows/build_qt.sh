#!/usr/bin/env bash
# Builds qtbase for 64-bit Windows from Debian's source package, with only what Sornela needs
# (Core, Gui, Widgets, Test, the windows, offscreen and minimal platforms, the Windows style), into
# $cache/qt-VERSION-HASH/install, HASH standing for the options and our source patch. The host's
# Qt (the same version) provides moc, rcc and uic. Built once per machine; a broken-off build goes on
# where it stopped. The log is $cache/logs/qt.log.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

if [ -f "$qt_dir/done" ]; then
    echo "Qt for Windows is in $qt_prefix"
    exit 0
fi

qt_source="$cache/src/qtbase-$qt_version"
fetch_source qt6-base "$qt_source"
if [ ! -f "$qt_source/.sornela-patched" ]; then
    patch -d "$qt_source" -p1 --forward <"$patch_file"
    touch "$qt_source/.sornela-patched"
fi

mkdir -p "$qt_dir" "$cache/logs"
log="$cache/logs/qt.log"
start=$(date +%s)
{
    if [ ! -f "$qt_dir/build/build.ninja" ]; then
        low cmake -S "$qt_source" -B "$qt_dir/build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            "${qt_options[@]}" || exit 1
    fi
    low cmake --build "$qt_dir/build" --parallel "${SORNELA_WINDOWS_JOBS:-2}" &&
        low cmake --install "$qt_dir/build"
} >>"$log" 2>&1 || { echo "Qt build failed; see $log" >&2; exit 1; }
echo "Qt build and install: $(($(date +%s) - start)) s" | tee -a "$log"
rm -rf "$qt_dir/build"
touch "$qt_dir/done"
echo "Qt for Windows is in $qt_prefix"
