#!/usr/bin/env python3
"""Runs every operation that writes workbooks with two builds of sornela-cli on the benchmark
workbooks and compares what they wrote, workbook by workbook:

    tools/compare_writers.py OLD_CLI NEW_CLI BOOKS_FOLDER WORK_FOLDER

BOOKS_FOLDER is what `build/bench/make_bench_workbooks BOOKS_FOLDER [ROWS]` wrote. Each
operation runs once with each program, into WORK_FOLDER/old/<run> and WORK_FOLDER/new/<run>.
Result files are paired by name (digits of dates and times in names left out). For each pair
the tool compares the sheet names, and for each sheet:
  - cells and their kinds, as our reader reads them (`NEW_CLI read_sheet --mode typed-blanks`);
  - each cell's style (font, fill, border, alignment, number format), resolved from styles.xml;
  - column widths and merged ranges.
A number that the old writer stored with 16 significant digits where ours keeps it exact is
counted apart as "rounded by the old writer". Exits 1 when anything else differs.
"""
import json
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET
from pathlib import Path

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PACKAGE_REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def operations(books):
    """The runs: a name and the arguments before and after the output folder."""
    forms, reports = books / "forms", books / "reports"
    reference = next(forms.glob("*/*.xlsx"))
    b = lambda name: str(books / name)
    return [
        ("prepare_list", ["prepare_list", b("people.xlsx")], ["Yes", "Yes", "Yes", "1,2,3"]),
        ("split_files", ["split_table", b("split_200_groups.xlsx"), "2", "0"], []),
        ("split_sheets", ["split_table", b("split_200_groups.xlsx"), "2", "1"], []),
        ("find_diffrence", ["find_diffrence", "Лист1", "Лист1", b("join_first.xlsx"),
                            b("join_second.xlsx")], []),
        ("proccessing_date", ["proccessing_date", "25.12.2024", "Дата рождения",
                              b("birth_dates.xlsx")], []),
        ("declension", ["declension_fio_by_case", "ФИО", b("full_names.xlsx")], []),
        ("extract", ["extract_data_from_hard_xlsx", "No", b("forms_params.xlsx"), str(forms)], []),
        ("report", ["counting_table_report", b("reports_params.xlsx"), str(reports)], []),
        ("by_category", ["counting_by_category", b("people.xlsx")], []),
        ("quantitative", ["counting_quantitative_stat", b("inline_refs.xlsx")], []),
        ("svod", ["generate_svod_for_columns", b("shared_after_sheet.xlsx"), "Лист1"],
         ["2,1", "3,4,7"]),
        ("union", ["union_tables", "0", "0", str(reference), str(forms)], []),
        ("join", ["merging_two_tables", b("join_params.xlsx"), "Лист1", "Лист1",
                  b("join_first.xlsx"), b("join_second.xlsx")], []),
    ]


def run(cli, before, after, out):
    out.mkdir(parents=True, exist_ok=True)
    args = [cli] + before[:1]
    # The output folder stands where the command's usage puts it: last, or before `after`.
    args += before[1:] + [str(out)] + after
    done = subprocess.run(args, capture_output=True, text=True, cwd=out)
    return done.returncode, done.stdout.strip()


def paired_key(path, root):
    return re.sub(r"\d", "#", str(path.relative_to(root)))


def result_files(root):
    return {paired_key(p, root): p for p in sorted(root.rglob("*.xlsx"))}


# ---- How a workbook looks: styles, widths, merged ranges, read from its parts --------------

BUILTIN_FORMATS = {0: "General", 14: "mm-dd-yy", 22: "m/d/yy h:mm", 21: "h:mm:ss"}


def color_of(element):
    if element is None:
        return ""
    rgb = element.get("rgb")
    return rgb[-6:].upper() if rgb else ""


def font_color_of(element):
    # Black is the text colour of the default theme: libxlsxwriter takes 000000 for "not set"
    # and leaves the theme's colour, ours writes black; both show the same.
    color = color_of(element)
    return "" if color == "000000" else color


def style_descriptions(package):
    """What each cell format index means, as one comparable text."""
    styles = ET.fromstring(package.read("xl/styles.xml"))
    formats = dict(BUILTIN_FORMATS)
    for f in styles.iter(MAIN + "numFmt"):
        formats[int(f.get("numFmtId"))] = f.get("formatCode")
    fonts = []
    for font in styles.find(MAIN + "fonts"):
        bold = font.find(MAIN + "b") is not None and font.find(MAIN + "b").get("val") != "0"
        color = font_color_of(font.find(MAIN + "color"))
        fonts.append(("bold " if bold else "") + "color=" + color)
    fills = []
    for fill in styles.find(MAIN + "fills"):
        pattern = fill.find(MAIN + "patternFill")
        solid = pattern is not None and pattern.get("patternType") == "solid"
        fills.append("fill=" + color_of(pattern.find(MAIN + "fgColor")) if solid else "")
    borders = []
    for border in styles.find(MAIN + "borders"):
        sides = [side.get("style", "") for side in border
                 if side.tag[len(MAIN):] in ("left", "right", "top", "bottom")]
        borders.append("border=" + "/".join(sides) if any(sides) else "")
    described = []
    for xf in styles.find(MAIN + "cellXfs"):
        parts = [fonts[int(xf.get("fontId", 0))], fills[int(xf.get("fillId", 0))],
                 borders[int(xf.get("borderId", 0))],
                 "format=" + formats.get(int(xf.get("numFmtId", 0)), xf.get("numFmtId"))]
        alignment = xf.find(MAIN + "alignment")
        if alignment is not None:
            parts.append("align=" + ",".join(f"{k}:{v}" for k, v in sorted(alignment.items())))
        described.append(" ".join(p for p in parts if p))
    return described


def sheet_parts(package):
    workbook = ET.fromstring(package.read("xl/workbook.xml"))
    rels = ET.fromstring(package.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels.iter(PACKAGE_REL + "Relationship")}
    for sheet in workbook.iter(MAIN + "sheet"):
        target = targets[sheet.get(REL + "id")].lstrip("/")
        yield sheet.get("name"), target if target.startswith("xl/") else "xl/" + target


def sheet_look(package, part, described):
    # Patterns rather than a parser: sheets are large, and both writers spell these elements
    # with their attributes in this order.
    sheet = package.read(part)
    widths = {}
    for low, high, width in re.findall(rb'<col min="(\d+)" max="(\d+)" width="([^"]+)"', sheet):
        for c in range(int(low), int(high) + 1):
            widths[c] = round(float(width), 6)
    styles = {}
    for reference, index in re.findall(rb'<c r="([A-Z]+\d+)" s="(\d+)"', sheet):
        description = described[int(index)]
        if description != described[0]:
            styles[reference.decode()] = description
    merged = sorted(m.decode() for m in re.findall(rb'<mergeCell ref="([^"]+)"', sheet))
    return {"widths": widths, "styles": styles, "merged": merged}


# ---- Cells as our reader reads them -------------------------------------------------------

def cells(cli, path, sheet):
    done = subprocess.run([cli, "read_sheet", str(path), "--sheet", sheet, "--mode",
                           "typed-blanks", "--headerless"], capture_output=True, text=True)
    if done.returncode != 0:
        return {"unreadable": done.stdout + done.stderr}
    table = json.loads(done.stdout)
    return [[tuple(cell) for cell in row] for row in table["rows"]]


def rounded_by_old_writer(old, new):
    """The old writer's 16 significant digits of our exact number (a whole number, when the
    rounding made one of it, reads back as one)."""
    if old[0] not in ("float", "int") or new[0] != "float":
        return False
    return float(old[1]) == float("%.16G" % float(new[1]))


def compare_cells(old, new):
    if isinstance(old, dict) or isinstance(new, dict) or len(old) != len(new):
        return ["rows differ"], 0
    problems, rounded = [], 0
    for r, (old_row, new_row) in enumerate(zip(old, new)):
        if len(old_row) != len(new_row):
            problems.append(f"row {r + 1}: {len(old_row)} cells, now {len(new_row)}")
            continue
        for c, (a, b) in enumerate(zip(old_row, new_row)):
            if a == b:
                continue
            if rounded_by_old_writer(a, b):
                rounded += 1
            else:
                problems.append(f"row {r + 1} column {c + 1}: {a} now {b}")
    return problems, rounded


def compare_workbooks(cli, old_path, new_path):
    problems, rounded = [], 0
    with zipfile.ZipFile(old_path) as old_package, zipfile.ZipFile(new_path) as new_package:
        old_sheets, new_sheets = list(sheet_parts(old_package)), list(sheet_parts(new_package))
        if [n for n, _ in old_sheets] != [n for n, _ in new_sheets]:
            return [f"sheets {[n for n, _ in old_sheets]} now {[n for n, _ in new_sheets]}"], 0
        old_described = style_descriptions(old_package)
        new_described = style_descriptions(new_package)
        for (name, old_part), (_, new_part) in zip(old_sheets, new_sheets):
            old_look = sheet_look(old_package, old_part, old_described)
            new_look = sheet_look(new_package, new_part, new_described)
            for what in ("widths", "styles", "merged"):
                if old_look[what] != new_look[what]:
                    problems.append(f"{name}: {what} differ")
            sheet_problems, sheet_rounded = compare_cells(cells(cli, old_path, name),
                                                          cells(cli, new_path, name))
            problems += [f"{name}: {p}" for p in sheet_problems[:5]]
            rounded += sheet_rounded
    return problems, rounded


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    old_cli, new_cli, books, work = sys.argv[1], sys.argv[2], Path(sys.argv[3]), Path(sys.argv[4])
    failed = False
    for name, before, after in operations(books):
        outcomes = {}
        for side, cli in (("old", old_cli), ("new", new_cli)):
            outcomes[side] = run(cli, before, after, work / side / name)
        old_files = result_files(work / "old" / name)
        new_files = result_files(work / "new" / name)
        line = f"{name}: exit {outcomes['old'][0]}/{outcomes['new'][0]}, {len(old_files)} files"
        if outcomes["old"][0] != outcomes["new"][0] or old_files.keys() != new_files.keys():
            print(line, "- DIFFERENT OUTCOMES:", outcomes, sorted(old_files), sorted(new_files))
            failed = True
            continue
        problems, rounded = [], 0
        for key in old_files:
            file_problems, file_rounded = compare_workbooks(new_cli, old_files[key],
                                                            new_files[key])
            problems += [f"{key}: {p}" for p in file_problems]
            rounded += file_rounded
        print(f"{line}, {rounded} numbers rounded by the old writer, "
              f"{len(problems)} other differences")
        for p in problems[:20]:
            print("   ", p)
        failed |= bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
