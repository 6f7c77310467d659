#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds (warnings as errors), runs every test, builds and checks the
# Debian package from the same build, runs the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and, where clang is installed, builds the fuzz targets (build only,
# so a change that breaks them shows here).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/check_format.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2
tools/package_test.sh build
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORNELA_SANITIZE=ON -DSORNELA_BENCH=OFF \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -L core -j2
if command -v clang++ >/dev/null; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
          -DSORNELA_FUZZ=ON -DSORNELA_BENCH=OFF
    cmake --build build-fuzz --target fuzz_targets
fi
