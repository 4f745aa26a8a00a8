#!/usr/bin/env bash
# Draws the Windows program icon (packaging/windows/zuvo_vodavir.ico) from our SVG
# icon, in the sizes Windows shows: run it after a change of
# assets/brand/zuvo_razuzor_icon.svg and commit the result. Windows builds take
# the icon as it is, since they have no SVG renderer at hand.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 16 20 24 32 40 48 64 256; do
    rsvg-convert --width $size --height $size --output "$work/$size.png" assets/brand/zuvo_razuzor_icon.svg
    pictures+=("$work/$size.png")
done
# ImageMagick keeps the 256-pixel picture as PNG inside the icon, as Windows expects.
convert "${pictures[@]}" packaging/windows/zuvo_vodavir.ico
identify packaging/windows/zuvo_vodavir.ico
