#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libzip-dev zlib1g-dev libpugixml-dev
          libxlsxwriter-dev libgtest-dev libgmock-dev libbenchmark-dev zip unzip
          libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils clang-format
          clang libclang-rt-14-dev
          libdeflate-dev qt6-translations-l10n libjemalloc-dev
          dpkg-dev file lintian desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
