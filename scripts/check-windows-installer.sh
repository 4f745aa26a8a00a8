#!/usr/bin/env bash
# Checks the Windows installer under Wine as a parent's machine takes it: a silent
# install (/S) puts the program into the 64-bit Program Files with its Start menu
# entry; the installed program, from its own folder alone, starts with Qt's
# Windows platform (on Xvfb) and shows its window; a silent uninstall leaves
# nothing of ours in Program Files or the Start menu.
#   scripts/check-windows-installer.sh INSTALLER.exe
# Uses $WINEPREFIX when it is set, else a throw-away prefix.
set -euo pipefail
[ $# -eq 1 ] || {
    echo "usage: scripts/check-windows-installer.sh INSTALLER.exe" >&2
    exit 2
}
installer=$(realpath "$1")
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log() { echo "check-windows-installer: $*"; }
fail() {
    echo "check-windows-installer: $*" >&2
    exit 1
}

work=$(mktemp -d)
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/prefix
    own_prefix=1
fi
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ $own_prefix -eq 1 ]; then
        /usr/lib/wine/wineserver -k 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
[ -d "$WINEPREFIX/drive_c" ] || $wine wineboot --init >/dev/null 2>&1

drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/ZUVO Vodavir"
# Where an installer puts things: Program Files, the Start menus and the desktops.
ours() {
    find "$drive_c/Program Files" "$drive_c/Program Files (x86)" "$drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu" "$drive_c"/users/*/Desktop \
        -iname '*zuvo*' 2>/dev/null || true
}
[ -z "$(ours)" ] || fail "the prefix holds files of ours before the install: $(ours)"

log "silent install"
$wine "$installer" /S
/usr/lib/wine/wineserver -w
[ -f "$installed/bin/zuvo_vodavir.exe" ] || fail "no program in $installed/bin; installed: $(ours)"
for file in platforms/qwindows.dll tls/qschannelbackend.dll styles/qwindowsvistastyle.dll translations/qt_tr.qm \
    translations/qtbase_tr.qm translations/qtmultimedia_tr.qm; do
    [ -f "$installed/bin/$file" ] || fail "bin/$file is missing from the installed folder"
done
shortcuts=$(find "$drive_c/ProgramData/Microsoft/Windows/Start Menu" "$drive_c/users" -iname 'ZUVO Vodavir.lnk' 2>/dev/null)
[ -n "$shortcuts" ] || fail "no Start menu entry \"ZUVO Vodavir\""
log "installed into C:\\Program Files\\ZUVO Vodavir, with $(echo "$shortcuts" | wc -l) shortcut(s)"

log "start the installed program (Windows platform, on Xvfb)"
display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1
# Nothing outside the installed folder: no WINEPATH, no plugin path; a closed
# loopback port as the site, simulated drives off.
# Qt's default (GDI) font database ends the program under Wine at start, reading
# through a bad pointer in QString::fromUtf16; FreeType's reads the same fonts.
# Wine passes QT_* variables on only as WINEQT_*.
WINEQT_QPA_PLATFORM=windows:fontengine=freetype LOCALAPPDATA='C:\zuvo-check' ZUVO_SITE_HOST=127.0.0.1:9 \
    $wine "$installed/bin/zuvo_vodavir.exe" >"$work/program.log" 2>&1 &
program=$!
shown=""
for _ in $(seq 1 240); do
    shown=$(xdotool search --onlyvisible --name '^ZUVO Vodavir$' 2>/dev/null | head -n 1 || true)
    [ -n "$shown" ] && break
    kill -0 $program 2>/dev/null || break
    sleep 0.5
done
if [ -z "$shown" ]; then
    cat "$work/program.log" >&2
    fail "the installed program showed no window \"ZUVO Vodavir\""
fi
log "its window is shown ($(xdotool getwindowgeometry "$shown" | sed -n 's/.*Geometry: //p'))"
$wine taskkill /F /IM zuvo_vodavir.exe >/dev/null 2>&1 || true
wait $program 2>/dev/null || true

log "silent uninstall"
$wine "$installed/Uninstall.exe" /S
/usr/lib/wine/wineserver -w
# The uninstaller runs on from a copy in the temporary folder; wait for it to finish.
for _ in $(seq 1 60); do
    [ -z "$(ours)" ] && break
    sleep 0.5
done
[ -z "$(ours)" ] || fail "left behind after the uninstall: $(ours)"
log "nothing of ours is left in Program Files or the Start menu"
