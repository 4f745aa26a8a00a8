#!/usr/bin/env bash
# Makes the Debian package of the program from the release build (building what
# is not built yet) and writes it into OUTPUT_DIR:
#   scripts/package.sh OUTPUT_DIR [BUILD_DIR]
# BUILD_DIR is build/release unless given.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/package.sh OUTPUT_DIR [BUILD_DIR]" >&2; exit 2; }
output=$(realpath -m "$1")
cd "$(dirname "$0")/.."
folder=${2:-build/release}

scripts/build.sh "$folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$folder" && cpack -G DEB -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
mkdir -p "$output"
mv "$work"/*.deb "$output"/
ls "$output"/*.deb
