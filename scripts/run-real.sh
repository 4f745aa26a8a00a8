#!/usr/bin/env bash
# Installs what is needed, builds and starts the program for real use: the pen on
# this computer's drives and the maker's site (ZUVO_SITE_HOST and the other settings
# in the README apply).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build/release -- zuvo_vodavir
unset ZUVO_DRIVES_DIR
exec build/release/app/zuvo_vodavir
