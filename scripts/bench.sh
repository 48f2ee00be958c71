#!/usr/bin/env bash
# Installs what is missing and builds the benchmarks into ./build; given a benchmark's name
# (store_bench), builds and runs just that one, passing it the remaining arguments
# (bash scripts/bench.sh store_bench --benchmark_filter=History). store_bench keeps the
# databases it generates in the folder STATION_BENCH_CACHE names, when set, for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_BENCH=ON >/dev/null
if (($# == 0)); then
    cmake --build build -j"$(nproc)" --target benchmarks
    exit 0
fi
name="$1"
shift
if [[ ! "$name" =~ ^[a-z0-9_]+_bench$ ]]; then
    echo "bench.sh: '$name' is not a benchmark name (like store_bench)" >&2
    exit 2
fi
cmake --build build -j"$(nproc)" --target "$name"
exec "./build/bin/$name" "$@"
