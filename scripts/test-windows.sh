#!/usr/bin/env bash
# Builds the program, its tests and the fixtures as Windows programs with the MinGW
# toolchain of scripts/windows-toolchain.sh (CMake preset windows-mingw), runs the
# tests under Wine in a throw-away prefix, then makes the installer
# (scripts/package-windows.sh) and installs, starts and uninstalls it under Wine.
#
#   scripts/test-windows.sh
#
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
scripts/setup.sh wine64 nsis ccache xvfb xauth xdotool imagemagick

# A throw-away Wine prefix, with E: a removable drive on a folder of ours.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/zuvo-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive_e=$build/drive-e
cleanup() {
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

# Tests that cannot run under Wine, each with what Wine lacks. Their names are
# CTest's (folder_file).
excluded=()
exclude() { excluded+=("$1|$2"); }
# The tests' HTTPS server serves TLS with Qt's Schannel backend, which hands its
# certificate and key to Schannel through PFXImportCertStore. Wine 8 cannot serve
# with them: its import of the EC key fails ("Failed to load certificate chain"),
# and with an RSA key its Schannel, on GnuTLS, finds no key to serve with ("The
# requested data were not available"). So no handshake with that server completes
# under Wine, and every test that fetches from it waits out its limits;
# core_tst_settings needs it for one case of 21.
tls_server="Wine's Schannel cannot serve TLS with the test server's imported key (no server side for it), so no handshake with the tests' HTTPS server completes"
for name in core_tst_book_api core_tst_book_catalog core_tst_book_downloader core_tst_book_install_flow \
    core_tst_edition_check core_tst_factory_reset core_tst_faq_source core_tst_https_test_server \
    core_tst_install_queue core_tst_settings ui_tst_book_detail_dialog ui_tst_book_grid ui_tst_failure_log \
    ui_tst_faq_section ui_tst_home_page ui_tst_home_page_operations ui_tst_install_queue_dialog; do
    exclude "$name" "$tls_server"
done

regex=""
if [ ${#excluded[@]} -gt 0 ]; then
    log "excluded from the Wine run:"
    for entry in "${excluded[@]}"; do
        log "  ${entry%%|*}: ${entry#*|}"
        regex+="${regex:+|}^${entry%%|*}\$"
    done
fi

status=0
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
(cd "$build" && ctest --output-on-failure --timeout 600 -j2 ${regex:+-E "$regex"}) || status=1
tested=$(date +%s)
log "tests ran in $((tested - built)) s"

scripts/package-windows.sh "$build" || status=1
scripts/check-windows-installer.sh "$build"/ZUVO-Vodavir-*-windows-x64.exe || status=1
log "whole run $(($(date +%s) - started)) s"
exit $status
