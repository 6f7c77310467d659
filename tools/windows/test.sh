#!/usr/bin/env bash
# Tests the Windows build under Wine, headless, after tools/windows/build.sh:
#   suites     the core test suites (ctest, label "core", through tools/windows/wine.sh)
#   cli        sornela-cli.exe reads real workbooks and declines a small one: the same cells as the
#              Linux build (build/src/cli/sornela-cli)
#   installer  the installer installs silently, the installed sornela-cli.exe says its version and
#              declines as on Linux, the uninstaller removes it all again
#   window     sornela.exe under Xvfb: a screenshot, build-windows/screenshot.png, to look at
#   tools/windows/test.sh [PART...]     (all four by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

build="$source_dir/build-windows"
linux_cli="$source_dir/build/src/cli/sornela-cli"
wine_run="$here/wine.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

# A Linux path as Wine's Z: drive shows it.
windows_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}

part_suites() {
    ctest --test-dir "$build" -L core --output-on-failure
}

# A workbook with one column "ФИО" of the given names, written as the smallest valid package.
small_workbook() {
    python3 - "$@" <<'PY'
import sys, zipfile
from xml.sax.saxutils import escape
path, names = sys.argv[1], sys.argv[2:]
rows = ['<row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row>']
for i, name in enumerate(names, start=2):
    rows.append(f'<row r="{i}"><c r="A{i}" t="inlineStr"><is><t>{escape(name)}</t></is></c></row>')
main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
parts = {
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    '_rels/.rels': f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml': f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{main}" xmlns:r="{rel}"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels': f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    'xl/worksheets/sheet1.xml': f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{main}"><sheetData>{"".join(rows)}</sheetData></worksheet>',
}
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
PY
}

# Every sheet of each result workbook in a folder as Linux reads it, in name order.
read_results() {
    local folder="$1" file
    find "$folder" -name '*.xlsx' | sort | while IFS= read -r file; do
        echo "== $(basename "$file")"
        "$linux_cli" read_sheet "$file" --mode typed-blanks
    done
}

# Declines the small workbook with the Linux and the given Windows program; the cells must agree.
compare_declension() {
    local windows_cli="$1" label="$2"
    local input="$scratch/Список сотрудников.xlsx"
    small_workbook "$input" "Иванов Иван Иванович" "Петрова Анна Сергеевна" "Сидоренко Олег"
    rm -rf "$scratch/linux" "$scratch/windows"
    mkdir -p "$scratch/linux" "$scratch/windows"
    "$linux_cli" declension_fio_by_case "ФИО" "$input" "$scratch/linux" >/dev/null
    (cd "$scratch" && "$wine_run" "$windows_cli" declension_fio_by_case "ФИО" \
        "$(windows_path "$input")" "$(windows_path "$scratch/windows")" >/dev/null)
    read_results "$scratch/linux" | sed 's/ от [0-9.: _-]*\.xlsx/.xlsx/' >"$scratch/linux.txt"
    read_results "$scratch/windows" | sed 's/ от [0-9.: _-]*\.xlsx/.xlsx/' >"$scratch/windows.txt"
    if ! grep -q '"rows"' "$scratch/linux.txt" || ! diff -u "$scratch/linux.txt" "$scratch/windows.txt"; then
        echo "FAILED: $label declines otherwise than Linux" >&2
        return 1
    fi
    echo "ok: $label declines as Linux does"
}

part_cli() {
    [ -x "$linux_cli" ] || { echo "the Linux build's sornela-cli is missing: $linux_cli" >&2; return 1; }
    local corpus="$source_dir/../shared/corpus" failed=0 workbook
    local workbooks=(sheetjs-test_files/text_and_numbers.xlsx sheetjs-test_files/LONumbers-2010.xlsx
                     sheetjs-test_files/formula_stress_test.xlsx sheetjs-test_files/interview.xlsx)
    if [ -d "$corpus" ]; then
        for workbook in "${workbooks[@]}"; do
            [ -f "$corpus/$workbook" ] || continue
            "$linux_cli" read_sheet "$corpus/$workbook" --mode typed-blanks >"$scratch/linux.json" || true
            "$wine_run" "$build/src/cli/sornela-cli.exe" read_sheet "$(windows_path "$corpus/$workbook")" \
                --mode typed-blanks >"$scratch/windows.json" || true
            if cmp -s "$scratch/linux.json" "$scratch/windows.json"; then
                echo "ok: $workbook reads as on Linux"
            else
                echo "FAILED: $workbook reads otherwise than on Linux" >&2
                diff <(head -c 2000 "$scratch/linux.json") <(head -c 2000 "$scratch/windows.json") >&2 || true
                failed=1
            fi
        done
    else
        echo "SKIPPED: no corpus at $corpus: the real workbooks are not compared"
    fi
    compare_declension "$build/src/cli/sornela-cli.exe" "the built sornela-cli.exe" || failed=1
    return "$failed"
}

part_installer() {
    [ -x "$linux_cli" ] || { echo "the Linux build's sornela-cli is missing: $linux_cli" >&2; return 1; }
    # The installed programs find only the DLLs they brought.
    local SORNELA_WINE_BUILD_DLLS=no
    export SORNELA_WINE_BUILD_DLLS
    local folder="C:\\SornelaTest" installed="$WINEPREFIX/drive_c/SornelaTest"
    rm -rf "$installed"
    "$wine_run" "$build/sornela-$version-setup.exe" /S "/D=$folder"
    local said
    said="$("$wine_run" "$folder\\sornela-cli.exe" --version)"
    [ "$said" = "sornela-cli $version" ] || { echo "FAILED: the installed program says '$said'" >&2; return 1; }
    echo "ok: the installed sornela-cli.exe says $said"
    [ -f "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Сорнела.lnk" ] ||
        { echo "FAILED: no Start-menu shortcut" >&2; return 1; }
    compare_declension "$folder\\sornela-cli.exe" "the installed sornela-cli.exe"
    "$wine_run" "$folder\\Uninstall.exe" /S
    # The uninstaller runs on from a copy of itself: wait for the folder to go (not for the Wine
    # server to end, which a program left running in the prefix would keep up).
    local waited=0
    while [ -e "$installed" ] && [ "$waited" -lt 60 ]; do
        sleep 1
        waited=$((waited + 1))
    done
    if [ -e "$installed" ]; then
        echo "FAILED: the uninstaller left $installed:" >&2
        find "$installed" >&2
        return 1
    fi
    echo "ok: the uninstaller removed the installation"
}

part_window() {
    local display=":$((90 + RANDOM % 9))" shot="$build/screenshot.png"
    Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
    local xvfb=$!
    sleep 2
    DISPLAY="$display" WINEQT_QPA_PLATFORM=windows "$wine_run" "$build/src/app/sornela.exe" &
    local window=$!
    sleep "${SORNELA_WINDOW_WAIT:-25}"
    DISPLAY="$display" import -window root "$shot"
    kill "$window" 2>/dev/null || true
    /usr/lib/wine/wineserver -k || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    echo "screenshot: $shot"
}

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(suites cli installer window)
export WINEPREFIX="${WINEPREFIX:-$cache/wine}"
failed=0
for part in "${parts[@]}"; do
    start=$(date +%s)
    echo "== $part"
    "part_$part" || failed=1
    echo "== $part: $(($(date +%s) - start)) s"
done
exit "$failed"
