#!/usr/bin/env bash
# Configures and builds one build folder:
#   scripts/build.sh <folder> [extra CMake options] [-- targets]
# Without targets everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
options=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then
        shift
        targets=("$@")
        break
    fi
    options+=("$1")
    shift
done
cmake -S . -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$folder" --target "${targets[@]}"
else
    cmake --build "$folder"
fi
