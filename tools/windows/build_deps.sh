#!/usr/bin/env bash
# Cross-builds the libraries Sornela uses besides Qt from Debian's source packages into
# $cache/deps: libdeflate, pugixml, libzip (Windows crypto, no bzip2 or lzma) as DLLs, and for the
# tests GoogleTest and libxlsxwriter as static libraries. zlib is Debian's libz-mingw-w64-dev.
# Each library is built once per machine and set of options (a stamp in the prefix says so).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

mkdir -p "$deps_prefix" "$cache/logs"
log="$cache/logs/deps.log"

# Builds one CMake project from a Debian source package unless its stamp is there.
cmake_dependency() {
    local package="$1"
    shift
    local stamp
    stamp="$deps_prefix/.built-$package-$(printf '%s\n' "$@" | sha256sum | cut -c1-12)"
    [ -f "$stamp" ] && return 0
    fetch_source "$package" "$cache/src/$package"
    local build="$cache/build/$package"
    rm -rf "$build"
    local start
    start=$(date +%s)
    {
        low cmake -S "$cache/src/$package" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_INSTALL_PREFIX="$deps_prefix" \
            -DCMAKE_INSTALL_LIBDIR=lib "$@" &&
            low cmake --build "$build" --parallel "${SORNELA_WINDOWS_JOBS:-2}" &&
            low cmake --install "$build"
    } >>"$log" 2>&1 || { echo "$package failed; see $log" >&2; exit 1; }
    rm -rf "$build"
    touch "$stamp"
    echo "$package: $(($(date +%s) - start)) s"
}

# libdeflate 1.14 builds with its own Makefile, which installs the DLL into lib/ beside an import
# library named the MSVC way: the DLL goes to bin/, the import library is named as MinGW looks it up.
libdeflate() {
    local stamp="$deps_prefix/.built-libdeflate"
    [ -f "$stamp" ] && return 0
    fetch_source libdeflate "$cache/src/libdeflate"
    local start
    start=$(date +%s)
    {
        local tools=(CC="$target-gcc-posix" AR="$target-ar")
        low make -C "$cache/src/libdeflate" clean &&
            low make -C "$cache/src/libdeflate" -j "${SORNELA_WINDOWS_JOBS:-2}" "${tools[@]}" &&
            low make -C "$cache/src/libdeflate" install "${tools[@]}" PREFIX="$deps_prefix" &&
            mkdir -p "$deps_prefix/bin" &&
            mv -f "$deps_prefix/lib/libdeflate.dll" "$deps_prefix/bin/" &&
            cp "$cache/src/libdeflate/libdeflate.lib" "$deps_prefix/lib/libdeflate.dll.a"
    } >>"$log" 2>&1 || { echo "libdeflate failed; see $log" >&2; exit 1; }
    touch "$stamp"
    echo "libdeflate: $(($(date +%s) - start)) s"
}

libdeflate
cmake_dependency pugixml -DBUILD_SHARED_LIBS=ON -DPUGIXML_BUILD_TESTS=OFF
cmake_dependency libzip -DBUILD_SHARED_LIBS=ON -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
cmake_dependency googletest -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
cmake_dependency libxlsxwriter -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF
echo "libraries for Windows are in $deps_prefix"
