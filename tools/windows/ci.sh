#!/usr/bin/env bash
# The Windows part of CI, run after the Linux part: only where Qt for Windows is already in the
# machine's cache (building it takes longer than CI may), and only the parts listed here, which
# were seen passing. Says so when it skips.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
# shellcheck source=tools/windows/common.sh
source "$here/common.sh"

# The parts of tools/windows/test.sh that CI runs ("window" needs an eye on its screenshot).
ci_parts=(suites cli installer)

if [ ! -f "$qt_dir/done" ]; then
    echo "Windows build and Wine tests SKIPPED: Qt for Windows is not in this machine's cache"
    echo "($qt_dir; tools/windows/build.sh makes it)"
    exit 0
fi
if [ ${#ci_parts[@]} -eq 0 ]; then
    echo "Windows build and Wine tests SKIPPED: no part of them is in CI yet"
    exit 0
fi
start=$(date +%s)
"$here/build.sh" tools deps program package
"$here/test.sh" "${ci_parts[@]}"
echo "Windows build and Wine tests: $(($(date +%s) - start)) s"
