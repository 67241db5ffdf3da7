#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging Zorvane need,
# when any of them is missing: with apt-get as root, otherwise it prints the one
# command to run and stops.
set -euo pipefail

packages=(
    g++ cmake ninja-build make pkg-config clang-format libxxhash-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    util-linux btrfs-progs
    cups printer-driver-cups-pdf poppler-utils
    xvfb xauth xdotool xclip imagemagick
    librsvg2-bin desktop-file-utils appstream groff-base dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Zorvane needs these Debian packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
fi
