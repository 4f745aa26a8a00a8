#!/usr/bin/env bash
# Runs a program of the MinGW build under Wine, with the toolchain's DLLs and Qt's
# plugins found: CTest's emulator in the windows-mingw preset, and a way to start
# any of the build's programs by hand:
#
#   WINEPREFIX=/tmp/prefix scripts/wine-run.sh build/windows-mingw/app/zuvo_vodavir.exe
#
# The prefix must exist (scripts/test-windows.sh makes a throw-away one); Wine's own
# messages are off unless WINEDEBUG says otherwise.
set -euo pipefail
toolchain=${ZUVO_WINDOWS_TOOLCHAIN:-/opt/zuvo-windows-toolchain}
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix (scripts/test-windows.sh makes a throw-away one)}"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine gives a program started from a pipe no console, and Qt (Qt Test's output
# included) would then write to the debugger's channel, which nobody reads.
export QT_FORCE_STDERR_LOGGING=1

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
gcc_dir=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -n 1)
dll_dirs=("$toolchain/qt/bin" "$toolchain/deps/bin" "$gcc_dir" /usr/x86_64-w64-mingw32/lib)
path=""
for dir in "${dll_dirs[@]}"; do
    path+="$(windows_path "$dir");"
done
export WINEPATH="$path${WINEPATH:-}"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(windows_path "$toolchain/qt/plugins")}
# Wine hands no variable named QT_* to its programs but those given as WINEQT_*:
# the tests' QT_QPA_PLATFORM=offscreen among them.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_')
exec /usr/lib/wine/wine64 "$@"
