#!/usr/bin/env bash
# Fills a demo program folder: the station's --demo writes the templates it carries, the demo
# objects' panels and, in a DB.ABS without objects, the demo objects; files already there stay.
# Usage: demo/prepare.sh HOME BIN_DIR
set -euo pipefail
home="$1"
bin="$2"
mkdir -p "$home"
QT_QPA_PLATFORM=offscreen "$bin/station" --home "$home" --demo --init-only
