#!/usr/bin/env bash
# Runs clang-tidy 14 (the checks of .clang-tidy, warnings as errors) over the sources of the
# core library and the desktop program for this platform, with the compile commands of a configured build folder:
#   scripts/tidy.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
[ -f "$folder/compile_commands.json" ] || { echo "tidy: no $folder/compile_commands.json; build the folder first" >&2; exit 1; }
# The Windows files are checked by the Windows compile check; they do not build here.
mapfile -t sources < <(git ls-files 'zuvo_core/src/*.cpp' 'app/*.cpp' | grep -v '_windows\.cpp$')
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$folder" --quiet
