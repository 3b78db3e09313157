#!/usr/bin/env bash
# Installs the Debian packages Parlavox needs to build, run and test; does nothing when all are present.
set -euo pipefail
packages=(cmake g++ pkg-config libgtkmm-4.0-dev libsoup-3.0-dev libjson-glib-dev libvlc-dev vlc-plugin-base
    libsecret-1-dev libsqlite3-dev libgtest-dev googletest libbenchmark-dev xvfb xauth dbus gnome-keyring libsecret-tools
    libglib2.0-bin glib-networking ca-certificates sox imagemagick file libxtst6 clang libclang-rt-14-dev
    desktop-file-utils appstream libmd4c-dev libgtksourceview-5-dev libgdk-pixbuf-2.0-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
