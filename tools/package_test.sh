#!/usr/bin/env bash
# Builds the Debian package from a configured release build (default: build) and checks it:
# lintian finds no errors and no warnings but those accepted in packaging/lintian-overrides; the
# package unpacked into a temporary root runs from there (its version, a worked example, and a
# name declension that reads its rules from the unpacked data folder); the menu entry is valid
# and names what the package holds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
    echo "package test: $*" >&2
    exit 1
}

rm -f "$build"/sornela_*.deb
cmake --build "$build" --target package
shopt -s nullglob
debs=("$build"/sornela_*.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "expected one package in $build, found ${#debs[@]}"
deb=${debs[0]}

# The version is the project's, in the file name, the control file and the program alike.
version=$(sed -n 's/^project(sornela VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "control file version is not $version"
[[ $(basename "$deb") == "sornela_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]] ||
    fail "unexpected file name $(basename "$deb")"

lintian --fail-on error,warning "$deb" || fail "lintian found errors or warnings (above)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
cli=$root/usr/bin/sornela-cli
[[ -x $root/usr/bin/sornela ]] || fail "the package has no usr/bin/sornela"
[[ $("$cli" --version) == "sornela-cli $version" ]] || fail "sornela-cli --version: $("$cli" --version)"

# The worked examples as made from their sources: one for every command, no source among them,
# and the split's runs in a copy with the unpacked program.
examples=$root/usr/share/sornela/examples
for command in $("$cli" --help | sed -n '/^Operations:/,/^$/s/^  \([a-z_]*\) .*/\1/p'); do
    # The document preview is opened from the document tabs and shows their examples.
    [[ $command == preview_document || -f $examples/$command/example.json ]] ||
        fail "the package has no example of $command"
done
[[ -z $(find "$examples" -name '*.tsv' -o -name '*.docx.txt') ]] || fail "example sources packaged"
cp -r "$examples/split_table" "$scratch/split_example"
(cd "$scratch/split_example" && "$cli" split_table "Заявки по отделам.xlsx" 3 0 . >/dev/null) ||
    fail "the packaged example of the split does not run"
# The guide: its sources in the data folder, read by --help OPERATION there, and the whole guide
# with the messages in place among the documentation.
[[ -f $root/usr/share/sornela/help/split_table.md ]] || fail "the package has no help sources"
"$cli" --help split_table | grep -q "Номер колонки, по значениям которой делится таблица" ||
    fail "sornela-cli --help split_table does not explain the arguments from the unpacked guide"
grep -q "В таблице нет колонки с таким порядковым номером" \
    "$root/usr/share/doc/sornela/guide/split_table.md" ||
    fail "the package has no guide under usr/share/doc/sornela/guide"

# A one-row workbook with the column "ФИО".
book_of_names() {
    local parts=$scratch/parts
    mkdir -p "$parts/_rels" "$parts/xl/_rels" "$parts/xl/worksheets"
    local main=http://schemas.openxmlformats.org/spreadsheetml/2006/main
    local rel=http://schemas.openxmlformats.org/officeDocument/2006/relationships
    local pkg=http://schemas.openxmlformats.org/package/2006
    local type=application/vnd.openxmlformats-officedocument.spreadsheetml
    cat >"$parts/[Content_Types].xml" <<XML
<?xml version="1.0" encoding="UTF-8"?><Types xmlns="$pkg/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="$type.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="$type.worksheet+xml"/></Types>
XML
    cat >"$parts/_rels/.rels" <<XML
<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="$pkg/relationships"><Relationship Id="rId1" Type="$rel/officeDocument" Target="xl/workbook.xml"/></Relationships>
XML
    cat >"$parts/xl/workbook.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="$main" xmlns:r="$rel"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>
XML
    cat >"$parts/xl/_rels/workbook.xml.rels" <<XML
<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="$pkg/relationships"><Relationship Id="rId1" Type="$rel/worksheet" Target="worksheets/sheet1.xml"/></Relationships>
XML
    cat >"$parts/xl/worksheets/sheet1.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="$main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>ФИО</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>Иванов Иван Иванович</t></is></c></row></sheetData></worksheet>
XML
    (cd "$parts" && zip -qrX "$1" '[Content_Types].xml' _rels xl)
}

# Declines the names in a fresh folder, working there, and prints the result sheet.
declined() {
    local work=$scratch/$1
    mkdir -p "$work/out"
    (cd "$work" && "$cli" declension_fio_by_case ФИО "$scratch/names.xlsx" out >/dev/null) ||
        fail "declension from the unpacked package failed"
    [[ -f $work/error.log ]] || fail "no error.log in the working folder"
    local results=("$work"/out/*.xlsx)
    [[ ${#results[@]} -eq 1 ]] || fail "expected one result workbook, found ${#results[@]}"
    "$cli" read_sheet "${results[0]}"
}

book_of_names "$scratch/names.xlsx"
genitive='["text", "Иванов Иван Иванович"], ["text", "Иванова Ивана Ивановича"]'
declined as_packaged | grep -qF "$genitive" || fail "the packaged rules do not decline Иванов"
# The same run after the unpacked rules are told that "Иванов" does not decline: the program
# reads them from the data folder beside it, not the copy built into it.
table=$root/usr/share/sornela/name_declension.txt
[[ -f $table ]] || fail "the package has no usr/share/sornela/name_declension.txt"
sed -i 's/^\[declension lastname\]$/&\nm  ^иванов | ./' "$table"
genitive='["text", "Иванов Иван Иванович"], ["text", "Иванов Ивана Ивановича"]'
declined edited | grep -qF "$genitive" || fail "the rules of the unpacked data folder were not read"

entry=$root/usr/share/applications/sornela.desktop
desktop-file-validate "$entry" || fail "the menu entry is not valid (above)"
exec_command=$(sed -n 's/^Exec=//p' "$entry")
[[ -x $root/usr/bin/$exec_command ]] || fail "the menu entry runs $exec_command, not in usr/bin"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f $root/usr/share/icons/hicolor/96x96/apps/$icon.png ]] || fail "no icon $icon in hicolor"
for file in logo.png about.txt Ссылки.txt "Список изменений.txt" License.txt LibraryLicense.txt; do
    [[ -f $root/usr/share/sornela/$file ]] || fail "the package has no usr/share/sornela/$file"
done

echo "package test: $(basename "$deb") passed"
