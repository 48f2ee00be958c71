#!/usr/bin/env bash
# Installs what is missing, builds the station and its tests (no benchmarks) and runs every test
# with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_TESTS=ON -DSTATION_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300
