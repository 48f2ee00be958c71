#!/usr/bin/env bash
# Fills a demo program folder: templates built from demo/Src, object panels addressed from
# them, and on first start DB.ABS (made by the station itself) with the demo objects.
# Usage: demo/prepare.sh HOME BIN_DIR
set -euo pipefail
demo="$(cd "$(dirname "$0")" && pwd)"
home="$1"
bin="$2"
mkdir -p "$home/Src" "$home/Objects"

# Templates: the text form is the source, the panel file is built from it.
for text in "$demo"/Src/*.txt; do
    name="$(basename "$text" .txt)"
    "$bin/stationctl" panel build "$text" "$home/Src/$name.pnlx"
done

# Object panels: a template re-addressed to the object's controller.
object_panel() {  # template, address, object name
    local out="$home/Objects/$3.pnlx"
    [ -f "$out" ] || "$bin/stationctl" panel readdress "$home/Src/$1.pnlx" "$2" "$out"
}
object_panel "Насосная" "0000A10001" "КНС-1 Лесная"
object_panel "Насосная" "0000A10002" "КНС-2 Речная"
object_panel "Освещение" "0000B20001" "Освещение ул. Мира"

# The station makes DB.ABS on its first start; the demo objects go in once, afterwards.
if [ ! -f "$home/DB.ABS" ]; then
    QT_QPA_PLATFORM=offscreen "$bin/station" --home "$home" --init-only
    sqlite3 "$home/DB.ABS" < "$demo/objects.sql"
fi
