#!/usr/bin/env bash
# Records how every workbook of a folder reads, in every reading mode, so that a change to the
# reader can be shown to leave its output unchanged:
#
#   tools/reader_snapshot.sh dump CLI WORKBOOK_FOLDER OUT_FOLDER
#   tools/reader_snapshot.sh compare FOLDER_BEFORE FOLDER_AFTER
#
# `dump` runs `CLI read_sheet` on each .xlsx/.xlsm below WORKBOOK_FOLDER in each mode (and once
# headerless, and with row limits as the first-rows reading takes them) and keeps the printed JSON with the exit status, one file per workbook and mode.
# `compare` lists the files that differ or exist on one side only; it exits 1 when any does.
set -euo pipefail

readonly MODES=(text text-blanks typed typed-blanks)

dump() {
    local cli=$1 folder=$2 out=$3
    mkdir -p "$out"
    local count=0
    while IFS= read -r -d '' workbook; do
        local relative=${workbook#"$folder"/}
        local stem=${relative//\//__}
        for mode in "${MODES[@]}"; do
            record "$out/$stem.$mode.json" "$cli" read_sheet "$workbook" --mode "$mode"
        done
        record "$out/$stem.text-headerless.json" "$cli" read_sheet "$workbook" --headerless
        for limit in 0 1 5; do
            record "$out/$stem.text-limit-$limit.json" "$cli" read_sheet "$workbook" --limit "$limit"
            record "$out/$stem.typed-limit-$limit.json" "$cli" read_sheet "$workbook" --mode typed \
                --limit "$limit"
        done
        record "$out/$stem.headerless-skip-limit.json" "$cli" read_sheet "$workbook" --headerless \
            --skip 1 --limit 1
        record "$out/$stem.columns-limit.json" "$cli" read_sheet "$workbook" --columns A:B --limit 1
        count=$((count + 1))
    done < <(find "$folder" -type f \( -name '*.xlsx' -o -name '*.xlsm' \) -print0 | sort -z)
    echo "$count workbooks read in ${#MODES[@]} modes, headerless and with row limits into $out"
}

# The command's output followed by its exit status; error.log goes to a scratch folder.
record() {
    local file=$1
    shift
    local status=0
    (cd "$scratch" && "$@") >"$file" 2>/dev/null || status=$?
    echo "exit $status" >>"$file"
}

compare() {
    local before=$1 after=$2
    if diff -rq "$before" "$after"; then
        echo "identical: $(find "$before" -type f | wc -l) outputs"
    else
        echo "the outputs differ (listed above)"
        return 1
    fi
}

case ${1:-} in
    dump)
        [[ $# -eq 4 ]] || { echo "usage: $0 dump CLI WORKBOOK_FOLDER OUT_FOLDER" >&2; exit 2; }
        scratch=$(mktemp -d)
        trap 'rm -rf "$scratch"' EXIT
        dump "$(realpath "$2")" "$(realpath "$3")" "$4"
        ;;
    compare)
        [[ $# -eq 3 ]] || { echo "usage: $0 compare FOLDER_BEFORE FOLDER_AFTER" >&2; exit 2; }
        compare "$2" "$3"
        ;;
    *)
        echo "usage: $0 dump CLI WORKBOOK_FOLDER OUT_FOLDER | compare FOLDER_BEFORE FOLDER_AFTER" >&2
        exit 2
        ;;
esac
