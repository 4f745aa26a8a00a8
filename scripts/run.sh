#!/usr/bin/env bash
# The demo: installs what is needed, builds, and starts the program against a demo
# site and simulated drives on this computer, without a pen and without the
# maker's site. The site stops when the program closes.
#
#   scripts/run.sh [--slow] [--fresh-pen] [--good-books-only]
#
#   --slow             the site sends book files at 512 KiB/s and answers lists after
#                      1.5 s, so that every progress bar and spinner can be watched
#   --fresh-pen        the pen is freshly formatted and needs setup
#   --good-books-only  the catalog leaves out the book without a file and the one
#                      whose file is not a book (a factory reset then runs through)
#
# Everything the demo makes lives in build/demo and is made anew at each start; the
# program's real data folders are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

site_options=()
drive_options=()
for option in "$@"; do
    case $option in
        --slow | --good-books-only) site_options+=("$option") ;;
        --fresh-pen) drive_options+=("$option") ;;
        -h | --help) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "run.sh: unknown option $option (see --help)" >&2; exit 2 ;;
    esac
done

scripts/setup.sh
scripts/build.sh build/release -- zuvo_vodavir zuvo_demo_site zuvo_demo_drives

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no desktop session here (DISPLAY and WAYLAND_DISPLAY are empty); start it from a terminal of your desktop." >&2
    exit 1
fi

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/data"
build/release/demo/zuvo_demo_drives "$demo/drives" "${drive_options[@]}"

build/release/demo/zuvo_demo_site --ca-file "$demo/site-ca.pem" --ready-file "$demo/site-host" "${site_options[@]}" \
    >"$demo/site.log" 2>&1 &
site=$!
trap 'kill "$site" 2>/dev/null || true; wait "$site" 2>/dev/null || true' EXIT
for _ in $(seq 300); do
    [ -s "$demo/site-host" ] && break
    kill -0 "$site" 2>/dev/null || { cat "$demo/site.log" >&2; echo "run.sh: the demo site did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$demo/site-host" ] || { echo "run.sh: the demo site did not start in 30 s" >&2; exit 1; }
echo "run.sh: demo site https://$(cat "$demo/site-host") (its log: build/demo/site.log), pen at build/demo/drives/E"

# Not exec: the trap stops the site once the program has closed.
ZUVO_SITE_HOST=$(cat "$demo/site-host") \
ZUVO_CA_BUNDLE=$demo/site-ca.pem \
ZUVO_DRIVES_DIR=$demo/drives \
LOCALAPPDATA=$demo/data \
    build/release/app/zuvo_vodavir
