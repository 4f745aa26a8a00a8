#!/usr/bin/env bash
# Takes docs/screenshots/windows-wine.png: the Windows build (build/windows-mingw,
# made by scripts/test-windows.sh) under Wine with Qt's Windows platform on Xvfb,
# the demo's pen on E: (a removable Wine drive, found through the drive letters)
# and the demo site on loopback, served from Linux.
#
#   scripts/windows-screenshot.sh [OUTPUT.png [WINDOWS-BUILD]]
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/screenshots/windows-wine.png}")
export ZUVO_WINDOWS_TOOLCHAIN=${ZUVO_WINDOWS_TOOLCHAIN:-/opt/zuvo-windows-toolchain}
program=${2:-build/windows-mingw}/app/zuvo_vodavir.exe
[ -f "$program" ] || {
    echo "windows-screenshot: no $program; run scripts/test-windows.sh first" >&2
    exit 1
}
scripts/build.sh build/release -- zuvo_demo_site zuvo_demo_drives

demo=$PWD/build/windows-demo
rm -rf "$demo"
mkdir -p "$demo"
build/release/demo/zuvo_demo_drives "$demo/drives" >/dev/null

export WINEPREFIX=$demo/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
site="" xvfb="" wm=""
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    for pid in $site $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
build/release/demo/zuvo_demo_site --ca-file "$demo/site-ca.pem" --ready-file "$demo/site-host" >"$demo/site.log" 2>&1 &
site=$!
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
ln -sfn "$demo/drives/E" "$WINEPREFIX/dosdevices/e:"
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Drives' /v e: /t REG_SZ /d floppy /f >/dev/null 2>&1
/usr/lib/wine/wineserver -w
for _ in $(seq 300); do
    [ -s "$demo/site-host" ] && break
    sleep 0.1
done

display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1440x960x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!

# FreeType's font database: the default (GDI) one ends the program under Wine.
QT_QPA_PLATFORM=windows:fontengine=freetype ZUVO_SITE_HOST=$(cat "$demo/site-host") \
    ZUVO_CA_BUNDLE=$(printf 'Z:%s' "$demo/site-ca.pem" | tr / '\\') \
    LOCALAPPDATA='C:\zuvo-demo' \
    scripts/wine-run.sh "$program" >"$demo/program.log" 2>&1 &
window=""
for _ in $(seq 240); do
    window=$(xdotool search --onlyvisible --name '^ZUVO Vodavir$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || {
    cat "$demo/program.log" >&2
    echo "windows-screenshot: the program showed no window" >&2
    exit 1
}
# The first scan and the catalog's covers arrive on their own time.
sleep 20
mkdir -p "$(dirname "$output")"
import -window root "$output"
echo "windows-screenshot: $output"
