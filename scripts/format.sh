#!/usr/bin/env bash
# Formats every C++ source under src, tools, tests and bench with clang-format (the style is
# .clang-format at the root). With --check nothing is changed: the files that drift from the
# style are listed and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *)
        echo "usage: bash scripts/format.sh [--check]" >&2
        exit 2
        ;;
esac
mapfile -d '' files < <(find src tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print0 | sort -z)
if ((!check)); then
    clang-format -i "${files[@]}"
    exit 0
fi
drifting=()
for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || drifting+=("$f")
done
if ((${#drifting[@]})); then
    printf '%s\n' "${drifting[@]}"
    echo "${#drifting[@]} of ${#files[@]} files drift from .clang-format;" \
        "bash scripts/format.sh rewrites them" >&2
    exit 1
fi
echo "${#files[@]} files follow .clang-format"
