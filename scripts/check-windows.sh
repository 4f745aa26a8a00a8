#!/usr/bin/env bash
# Compiles every source that a Windows build compiles (the logic library with its
# Windows files, the program, the fixtures and the tests; the demo is UNIX-only),
# syntax only, for the MinGW target with Clang against Debian's Qt 6 and QCoro
# headers and the mingw-w64 headers. Debian has no Windows build of Qt, so this is
# as far as a Windows build goes here; it catches POSIX-only includes and calls,
# and code under Q_OS_WIN that does not compile. Warnings count as errors.
#
# How a Windows target is made of these headers:
# - Linux's own headers stay off the include path (-nostdinc, -nostdinc++): the C
#   and C++ libraries are mingw-w64's, the compiler's built-in headers Clang's. An
#   include of <sys/mount.h> thus fails as it would on Windows.
# - Qt's headers are Debian's, with Debian's qconfig.h. It holds only feature
#   switches, which a Windows build of the same Qt shares for every header used
#   here; the system (Q_OS_WIN), the compiler (Q_CC_CLANG, Q_CC_MINGW) and the
#   processor are detected from the target's own predefined macros. Qt's Windows
#   targets define UNICODE and _UNICODE, and QT_<MODULE>_LIB for each module.
# - The project's own Windows definitions come from cmake/windows_definitions.cmake,
#   where the build takes them from.
# - moc runs as CMake's AUTOMOC does, with the target's predefined macros, for the
#   sources that include their moc output.
# - MSVC's <windows.h> defines the macros min and max unless NOMINMAX is defined;
#   mingw-w64's defines them for C only, and MinGW's C++ library defines NOMINMAX
#   itself. The sources that include <windows.h> are compiled a second time through
#   two shims that do as MSVC does: one takes MinGW's NOMINMAX back, the other
#   defines the macros after <windows.h>, so that only a definition of our own
#   protects the code from them.
# - The resource script (icon, version, manifest) is compiled with mingw-w64's
#   windres, and the manifest read as XML.
# - The Qt and QCoro headers that most sources include are parsed once, into a
#   precompiled header that every source of the first pass starts from.
set -euo pipefail
cd "$(dirname "$0")/.."

target=x86_64-w64-mingw32
cxx_headers=$(ls -d /usr/lib/gcc/$target/*-posix/include/c++ | sort -V | tail -n 1)
qt_headers=$(qtpaths6 --query QT_INSTALL_HEADERS)
moc=$(qtpaths6 --query QT_HOST_LIBEXECS)/moc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

defines=(-DUNICODE -D_UNICODE)
for module in CORE GUI NETWORK WIDGETS CONCURRENT SVG TESTLIB; do
    defines+=("-DQT_${module}_LIB")
done
read -r -a definitions < <(cmake -P cmake/windows_definitions.cmake 2>&1)
for definition in "${definitions[@]}"; do
    defines+=("-D$definition")
done

includes=(
    -isystem "$cxx_headers" -isystem "$cxx_headers/$target" -isystem "$cxx_headers/backward"
    -isystem "$(clang++ -print-resource-dir)/include"
    -isystem "/usr/$target/include"
    -isystem "$qt_headers"
)
for module in QtCore QtGui QtNetwork QtWidgets QtConcurrent QtSvg QtTest; do
    includes+=(-isystem "$qt_headers/$module")
done
for folder in /usr/include/qcoro6 /usr/include/qcoro6/qcoro /usr/include/qcoro6/QCoro; do
    includes+=(-isystem "$folder")
done
# libcurl's headers are the same for every system; Debian keeps them among Linux's
# own, which must stay off the path, so only their folder is linked in.
mkdir -p "$work/curl"
ln -s "$(dirname "$(dpkg -L libcurl4-openssl-dev | grep '/curl/curl\.h$')")" "$work/curl/curl"
includes+=(-isystem "$work/curl")
# The headers CMake generates (configure_file), made here from the same templates.
version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$work/generated"
sed "s/@PROJECT_VERSION@/$version/" zuvo_core/version.h.in >"$work/generated/version.h"
includes+=(-Izuvo_core/src -Iapp -Ifixtures -Itests/support -I"$work/moc" -I"$work/generated")

# One response file holds the flags, so that paths with blanks stay whole.
printf '"%s"\n' --target=$target -std=c++20 -Wall -Wextra -Wpedantic -Werror -nostdinc -nostdinc++ \
    "${defines[@]}" "${includes[@]}" >"$work/flags"

sources=$(
    {
        find zuvo_core/src -name '*.cpp' ! -name '*_posix.cpp'
        find app fixtures -name '*.cpp'
        find tests -name '*.cpp' ! -name '*_posix.cpp' ! -path 'tests/demo/*' ! -path 'tests/fuzz/*'
    } | sort
)
windows_sources=$(grep -l '#include <windows.h>' $sources || true)

mkdir -p "$work/moc"
clang++ @"$work/flags" -dM -E -x c++ /dev/null >"$work/predefs.h"
for source in $(grep -l '^#include ".*\.moc"' $sources); do
    "$moc" --include "$work/predefs.h" "${defines[@]}" -I"$qt_headers" \
        -o "$work/moc/$(basename "${source%.cpp}").moc" "$source"
done

cat >"$work/common.h" <<'EOF'
#include <QBoxLayout>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
EOF
nice -n 5 clang++ @"$work/flags" -x c++-header "$work/common.h" -o "$work/common.pch"

mkdir -p "$work/msvc-like/bits"
cat >"$work/msvc-like/bits/os_defines.h" <<'EOF'
#ifdef NOMINMAX
#include_next <bits/os_defines.h>
#else
#include_next <bits/os_defines.h>
#undef NOMINMAX
#endif
EOF
cat >"$work/msvc-like/windows.h" <<'EOF'
#include_next <windows.h>
#ifndef NOMINMAX
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif
EOF

check() {
    nice -n 5 xargs -r -P2 -n 4 clang++ "$@" @"$work/flags" -fsyntax-only
}
echo "check-windows: $(echo "$sources" | wc -l) sources"
echo "$sources" | check -include-pch "$work/common.pch"
echo "check-windows: $(echo "$windows_sources" | grep -c .) of them again with the min and max macros of <windows.h>"
echo "$windows_sources" | check -isystem "$work/msvc-like"

echo "check-windows: the program's resources and manifest"
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake -DOUTPUT="$work/zuvo_vodavir.rc" -DVERSION="$version" -P packaging/windows/resource.cmake
$target-windres -DZUVO_EMBED_MANIFEST "$work/zuvo_vodavir.rc" -o "$work/resources.o"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' packaging/windows/zuvo_vodavir.manifest
echo "check-windows: no errors"
