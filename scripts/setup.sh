#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12,
# and any further packages named as arguments (the benchmarks name their own).
set -euo pipefail

packages=(
    cmake ninja-build clang libclang-rt-14-dev clang-format-14 clang-tidy-14
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qcoro-qt6-dev libgl-dev
    # Book downloads: libcurl with OpenSSL.
    libcurl4-openssl-dev
    # Qt's own texts (its errors and standard dialogs) in Turkish.
    qt6-translations-l10n
    openssl ca-certificates
    xvfb xauth fonts-noto-color-emoji fonts-dejavu-core fonts-open-sans
    # The end-to-end test: a window manager that draws title bars, input, the screen's work area, screenshots and
    # the accessibility bus that finds the widgets.
    openbox xdotool x11-utils imagemagick dbus-daemon at-spi2-core python3 python3-pyatspi
    # The Windows compile check: mingw-w64's C and C++ library headers and windres.
    mingw-w64-x86-64-dev g++-mingw-w64-x86-64-posix
    # The Debian package: icons drawn from the SVG, dependencies, its checks.
    librsvg2-bin dpkg-dev lintian desktop-file-utils appstream
    # The drive-ejection test: a private bus with a mock UDisks2 on it.
    dbus-daemon python3-dbusmock
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
