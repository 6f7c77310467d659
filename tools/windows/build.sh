#!/usr/bin/env bash
# Builds Sornela for 64-bit Windows on Debian 12 by cross-compiling, and makes the zip and the installer.
#
#   tools/windows/build.sh            every step below, in order
#   tools/windows/build.sh STEP...    only the named steps: tools qt deps program package
#
# Qt and the other libraries are built from Debian's own source packages into a cache outside the
# checkout (SORNELA_WINDOWS_CACHE, default /var/cache/sornela-windows), keyed by version and options,
# so each is built once per machine. Every build runs at the lowest CPU and I/O priority.
# The program's build and the results go to build-windows/ in the checkout.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

step_tools() {
    local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                    mingw-w64-x86-64-dev libz-mingw-w64-dev wine64 wine nsis dpkg-dev cmake ninja-build
                    perl python3 qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
                    xvfb x11-apps imagemagick fonts-dejavu-core zip unzip)
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

step_qt() {
    "$here/build_qt.sh"
}

step_deps() {
    "$here/build_deps.sh"
}

step_program() {
    "$here/build_program.sh"
}

step_package() {
    "$here/package.sh"
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(tools qt deps program package)
for step in "${steps[@]}"; do
    case "$step" in
        tools | qt | deps | program | package) ;;
        *) echo "unknown step: $step (tools qt deps program package)" >&2; exit 2 ;;
    esac
done
for step in "${steps[@]}"; do
    start=$(date +%s)
    echo "== $step"
    "step_$step"
    echo "== $step: $(($(date +%s) - start)) s"
done
