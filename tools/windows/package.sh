#!/usr/bin/env bash
# Makes build-windows/sornela-VERSION-windows-x64.zip and build-windows/sornela-VERSION-setup.exe
# from the Windows build: the two programs, the DLLs they load and nothing more, the platform and
# style plugins, the resources, Qt's Russian translation and a short README in Russian.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

build="$source_dir/build-windows"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="sornela-$version"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"

strip_into() {
    "$target-strip" -o "$2" "$1"
}
strip_into "$build/src/app/sornela.exe" "$stage/sornela.exe"
strip_into "$build/src/cli/sornela-cli.exe" "$stage/sornela-cli.exe"
for dll in Qt6Core Qt6Gui Qt6Widgets; do strip_into "$qt_prefix/bin/$dll.dll" "$stage/$dll.dll"; done
strip_into "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/qwindows.dll"
strip_into "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/qwindowsvistastyle.dll"
for dll in libzip libdeflate libpugixml; do strip_into "$deps_prefix/bin/$dll.dll" "$stage/$dll.dll"; done
strip_into "/usr/$target/lib/zlib1.dll" "$stage/zlib1.dll"
strip_into "/usr/$target/lib/libwinpthread-1.dll" "$stage/libwinpthread-1.dll"
for dll in libstdc++-6 libgcc_s_seh-1; do
    strip_into "/usr/lib/gcc/$target/12-posix/$dll.dll" "$stage/$dll.dll"
done
# The resources as the build put them beside the program: the examples made from their sources.
cp -r "$build/src/app/resources" "$stage/resources"
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
# For Notepad: a byte order mark and Windows line ends.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$source_dir/packaging/windows/README.txt"; } >"$stage/README.txt"

# Every DLL a program or a DLL of ours loads is either shipped or one of Windows' own.
built_dlls="$(find "$qt_prefix/bin" "$deps_prefix/bin" "/usr/$target/lib" "/usr/lib/gcc/$target/12-posix" \
    -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]' | sort -u)"
shipped="$(find "$stage" -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]' | sort -u)"
missing=0
while IFS= read -r binary; do
    for needed in $("$target-objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]'); do
        if grep -qxF "$needed" <<<"$built_dlls" && ! grep -qxF "$needed" <<<"$shipped"; then
            echo "$(basename "$binary") needs $needed, which is not shipped" >&2
            missing=1
        fi
    done
done < <(find "$stage" \( -iname '*.exe' -o -iname '*.dll' \))
[ "$missing" -eq 0 ] || exit 1

zip_file="$build/$name-windows-x64.zip"
rm -f "$zip_file"
(cd "$build/package" && zip -qr -9 "$zip_file" "$name")

# The uninstaller removes exactly the staged files, then the folders they were in when empty.
uninstall_list="$build/package/uninstall_files.nsh"
{
    (cd "$stage" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|^|Delete "$INSTDIR\\|; s|$|"|')
    (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r | sed 's|^|RMDir "$INSTDIR\\|; s|$|"|')
} >"$uninstall_list"
setup="$build/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/src/app/sornela.ico" \
    -DUNINSTALL_LIST="$uninstall_list" -DOUTFILE="$setup" "$here/sornela.nsi"
ls -l "$zip_file" "$setup"
