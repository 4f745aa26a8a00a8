#!/usr/bin/env bash
# Makes the Windows installer (NSIS, with Debian's makensis) of a MinGW build made
# with the windows-mingw preset: CPack installs the program into a staging folder
# with Qt's libraries, plugins and translations laid out as windeployqt lays them
# out (packaging/windows/mingw_deploy.cmake), and makensis packs that folder.
#
#   scripts/package-windows.sh [BUILD]      (default build/windows-mingw)
#
# Writes BUILD/ZUVO-Vodavir-<version>-windows-x64.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/windows-mingw}")
command -v makensis >/dev/null || scripts/setup.sh nsis
rm -f "$build"/ZUVO-Vodavir-*-windows-x64.exe
(cd "$build" && cpack -G NSIS -C Release >"$build/cpack.log" 2>&1) || {
    cat "$build/cpack.log" >&2
    tail -n 40 "$build"/_CPack_Packages/*/NSIS/NSISOutput.log >&2 2>/dev/null || true
    exit 1
}
ls "$build"/ZUVO-Vodavir-*-windows-x64.exe
