#!/usr/bin/env bash
# Installs what is missing, builds and starts the station on the demo program folder, with a
# simulated modem and demo controllers reporting to it (--demo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
home="${STATION_HOME:-$PWD/build/demo-home}"
mkdir -p "$home"
bash demo/prepare.sh "$home" "$PWD/build/bin"
exec ./build/bin/station --home "$home" --demo "$@"
