#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine, headless, with the DLLs of Qt, of the other
# libraries and of MinGW's runtime found where they were built: the emulator of the Windows build's
# tests (ctest) and of tools/windows/test.sh. The Wine prefix lives in the cache and is made once.
#   tools/windows/wine.sh PROGRAM.exe [ARGUMENT...]
# A program that exits 53 with no output misses a DLL.
# Wine does not pass the host's QT_* variables on; WINEQT_* reach the program as QT_*. The offscreen
# platform of Qt on Windows reads its fonts only from QT_QPA_FONTDIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts, and no menu entries or desktop files on the host for shortcuts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
# SORNELA_WINE_BUILD_DLLS=no leaves them out: an installed program must bring its own.
if [ "${SORNELA_WINE_BUILD_DLLS:-yes}" = no ]; then
    export WINEPATH=
else
    export WINEPATH="Z:$qt_prefix/bin;Z:$deps_prefix/bin;Z:/usr/lib/gcc/$target/12-posix;Z:/usr/$target/lib"
fi
export WINEQT_QPA_PLATFORM="${WINEQT_QPA_PLATFORM:-offscreen}"
export WINEQT_QPA_FONTDIR="${WINEQT_QPA_FONTDIR:-/usr/share/fonts/truetype/dejavu}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    # The user's Desktop, Documents and so on are links to the host's home: folders of their own
    # instead, so that an installer under test leaves nothing there.
    find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l | while IFS= read -r link; do
        rm "$link" && mkdir "$link"
    done
fi
exec /usr/lib/wine/wine64 "$@"
