#!/usr/bin/env bash
# Checks the Debian package of the program as a user's system takes it: lintian
# finds no error, the desktop entry and the AppStream data are valid, apt installs
# it, the installed program starts (offscreen, its site on a closed loopback port)
# and is still running a few seconds later, and apt removes it again without a
# trace.
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/check-package.sh PACKAGE.deb" >&2; exit 2; }
deb=$(realpath "$1")
package=$(dpkg-deb --field "$deb" Package)
work=$(mktemp -d)
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=300)
export DEBIAN_FRONTEND=noninteractive
trap '"${apt[@]}" purge "$package" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "check-package: lintian"
lintian --fail-on error "$deb"

dpkg-deb --extract "$deb" "$work/content"
echo "check-package: desktop entry and AppStream data"
desktop-file-validate "$work"/content/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/content/usr/share/metainfo/*.metainfo.xml
# What a store shows: Turkish text marked as Turkish, and no placeholder address.
python3 - "$work"/content/usr/share/metainfo/*.metainfo.xml <<'PYTHON'
import re, sys
import xml.etree.ElementTree as tree
lang = "{http://www.w3.org/XML/1998/namespace}lang"
for element in tree.parse(sys.argv[1]).iter():
    text = "".join(element.itertext()) if element.tag in ("p", "li", "summary", "caption") else ""
    if re.search("[çğıİöşüÇĞÖŞÜ]", text) and element.get(lang) != "tr":
        sys.exit(f"check-package: Turkish text without xml:lang=\"tr\" in the AppStream data: {text.strip()[:60]}")
    if element.tag in ("url", "image") and re.search(r"\bexample\.(com|org|net)\b", element.text or ""):
        sys.exit(f"check-package: a placeholder address in the AppStream data: {element.text}")
PYTHON

echo "check-package: install"
"${apt[@]}" install "$deb" </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
mkdir -p "$work/data" "$work/drives"
status=0
QT_QPA_PLATFORM=offscreen ZUVO_SITE_HOST=127.0.0.1:9 LOCALAPPDATA=$work/data ZUVO_DRIVES_DIR=$work/drives \
    timeout 5 /usr/bin/zuvo_vodavir >"$work/program.log" 2>&1 || status=$?
# 124: timeout stopped the program, which was still running.
if [ $status -ne 124 ]; then
    cat "$work/program.log" >&2
    echo "check-package: the installed program ended on its own (exit status $status)" >&2
    exit 1
fi
echo "check-package: the installed program started and kept running"

echo "check-package: remove"
"${apt[@]}" purge "$package" </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
if dpkg-query --show "$package" >/dev/null 2>&1 || [ -e /usr/bin/zuvo_vodavir ]; then
    echo "check-package: $package is still installed after its removal" >&2
    exit 1
fi
echo "check-package: no errors"
