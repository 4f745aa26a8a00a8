#!/usr/bin/env bash
# Builds the program, its tests and the fixtures as Windows programs with the MinGW
# toolchain of scripts/windows-toolchain.sh (CMake preset windows-mingw), runs the
# tests under Wine in a throw-away prefix, then makes the installer
# (scripts/package-windows.sh) and installs, starts and uninstalls it under Wine.
#
#   scripts/test-windows.sh [CTest options]
#
# Options given go to CTest (for example -R book_api) and leave the installer out.
# The toolchain is $ZUVO_WINDOWS_TOOLCHAIN (else /opt/zuvo-windows-toolchain); a packed
# one in ../shared/windows-toolchain/ is unpacked there first. The prefix has a
# drive E: of type removable (a folder of the build), which the drive tests use
# as a pen, through the system's drive letters.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
export ZUVO_WINDOWS_TOOLCHAIN=${ZUVO_WINDOWS_TOOLCHAIN:-/opt/zuvo-windows-toolchain}
toolchain=$ZUVO_WINDOWS_TOOLCHAIN
build=$repo/build/windows-mingw
started=$(date +%s)
log() { echo "test-windows: $*"; }

if [ ! -f "$toolchain/toolchain-clang.cmake" ] || [ ! -f "$toolchain/stamps/qtbase" ]; then
    scripts/windows-toolchain.sh
fi
scripts/setup.sh wine64 nsis ccache xvfb xauth xdotool imagemagick fonts-dejavu-core

# A throw-away Wine prefix, with E: a removable drive on a folder of ours.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/zuvo-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive_e=$build/drive-e
relay=""
cleanup() {
    [ -z "$relay" ] || kill "$relay" 2>/dev/null || true
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
log "Wine prefix $WINEPREFIX"
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
rm -rf "$drive_e"
mkdir -p "$drive_e"
ln -sfn "$drive_e" "$WINEPREFIX/dosdevices/e:"
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Drives' /v e: /t REG_SZ /d floppy /f >/dev/null 2>&1
/usr/lib/wine/wineserver -w

log "build (preset windows-mingw)"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zuvo-windows-ccache}
cmake --preset windows-mingw -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
nice -n 10 cmake --build --preset windows-mingw
built=$(date +%s)
log "built in $((built - started)) s"

# Every test runs under Wine; where Windows itself forbids what a case simulates,
# that case skips with its reason.
status=0
# Qt's offscreen platform looks for fonts beside Qt, where the toolchain has none:
# the widget tests measure their texts in the fonts the Linux run uses.
export QT_QPA_FONTDIR
QT_QPA_FONTDIR=$(printf 'Z:%s' /usr/share/fonts/truetype/dejavu | tr / '\\')
# The drive tests find E: through the system's drive letters.
export ZUVO_TEST_REMOVABLE_DRIVE='E:\'
# The tests' HTTPS server gets its certificate from here: no openssl command runs
# inside Wine.
certificates=$build/test-certificate
mkdir -p "$certificates"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$certificates/key.pem" \
    -out "$certificates/cert.pem" -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1,DNS:localhost >/dev/null 2>&1
export ZUVO_TEST_CERTIFICATE_DIR
ZUVO_TEST_CERTIFICATE_DIR=$(printf 'Z:%s' "$certificates" | tr / '\\')
# Wine's Schannel has no server side (it cannot serve with an imported key), so the
# TLS side of that server is served from here, on loopback, by a relay the server
# asks for a port; the clients under test still speak TLS through Schannel.
rm -f "$build/tls-relay-port"
python3 tests/support/tls_relay.py "$certificates" "$build/tls-relay-port" &
relay=$!
for _ in $(seq 100); do
    [ -s "$build/tls-relay-port" ] && break
    sleep 0.1
done
[ -s "$build/tls-relay-port" ] || { log "the TLS relay did not start"; exit 1; }
export ZUVO_TEST_TLS_RELAY=127.0.0.1:$(cat "$build/tls-relay-port")
(cd "$build" && ctest --output-on-failure --timeout 600 -j2 "$@") || status=1
tested=$(date +%s)
log "tests ran in $((tested - built)) s"
if [ $# -gt 0 ]; then
    exit $status
fi

scripts/package-windows.sh "$build" || status=1
scripts/check-windows-installer.sh "$build"/ZUVO-Vodavir-*-windows-x64.exe || status=1
log "whole run $(($(date +%s) - started)) s"
exit $status
