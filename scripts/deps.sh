#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, run and be tested;
# does nothing when they are all present.
set -euo pipefail
packages=(
    build-essential cmake pkg-config git clang-format dpkg-dev
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-charts-dev qt6-translations-l10n
    libsqlite3-dev libxlsxwriter-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth x11-apps imagemagick
    # Faces with the widths of the Windows fonts panels were drawn with: Tahoma and MS Sans
    # Serif (Wine's), Arial, Times New Roman and Courier New (Liberation).
    fonts-wine fonts-liberation2
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
fi
