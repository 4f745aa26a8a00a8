#!/usr/bin/env bash
# Builds, once, everything a Windows build of the program needs into one folder:
# Qt 6.4.2 (base, Svg, the Turkish translations of Qt's own texts), QCoro 0.8.0 and
# libcurl 7.88.1 with Schannel, all from Debian's source packages, for
# x86_64-w64-mingw32 with Debian's MinGW-w64; and the CMake toolchain files that
# build them and our program.
#
#   scripts/windows-toolchain.sh              build what is missing (hours on two cores)
#   scripts/windows-toolchain.sh --pack FILE  build what is missing, then pack the folder (zstd)
#
# The folder is $ZUVO_WINDOWS_TOOLCHAIN, else /opt/zuvo-windows-toolchain. Each part
# leaves a stamp with its version and options; a part whose stamp matches is not
# built again. When the folder holds nothing yet and a packed toolchain lies in
# ../shared/windows-toolchain/ beside the repository, that is unpacked instead.
#
# Qt and libcurl are built with MinGW's GCC (POSIX threads: the C++ library's
# threads and mutexes need them). Our code and QCoro are built with Clang for the
# same target (toolchain-clang.cmake): GCC 12 destroys coroutine parameters that
# lambdas capture twice. Clang uses MinGW's libstdc++, so both halves share one
# C++ library (libstdc++-6.dll) and one set of headers.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain=${ZUVO_WINDOWS_TOOLCHAIN:-/opt/zuvo-windows-toolchain}
packed_dir="$repo/../shared/windows-toolchain"
jobs=${ZUVO_WINDOWS_TOOLCHAIN_JOBS:-$(nproc)}
target=x86_64-w64-mingw32

pack_file=""
while [ $# -gt 0 ]; do
    case $1 in
    --pack)
        pack_file=$(realpath -m "$2")
        shift 2
        ;;
    *)
        echo "usage: $0 [--pack FILE]" >&2
        exit 2
        ;;
    esac
done

log() { echo "windows-toolchain: $*"; }
started=$(date +%s)

# The toolchain's versions and options; a change of one rebuilds its part.
qt_version=6.4.2
qcoro_version=0.8.0
curl_version=7.88.1
qtbase_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
)
qcoro_options=(
    -DCMAKE_BUILD_TYPE=Release -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF
    -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF
    -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_ENABLE_ASAN=OFF
)
curl_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNICODE=ON
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DHTTP_ONLY=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
)

# A packed toolchain beside the repository is unpacked rather than built.
if [ ! -e "$toolchain/stamps/qtbase" ] && [ -z "$pack_file" ]; then
    packed=$(ls "$packed_dir"/*.tar.zst 2>/dev/null | sort | tail -n 1 || true)
    if [ -n "$packed" ]; then
        log "unpacking $packed into $toolchain"
        mkdir -p "$toolchain"
        tar --zstd -xf "$packed" -C "$toolchain"
        log "unpacked in $(($(date +%s) - started)) s"
        exit 0
    fi
fi

# Debian's own packages that the build uses (setup.sh's list has the MinGW compilers,
# the host Qt whose moc, rcc and uic the cross build runs, QCoro's headers and Qt's
# translations), and what fetches, unpacks and packs the sources and the result.
"$repo/scripts/setup.sh" dpkg-dev zstd
sources_list=/etc/apt/sources.list.d/zuvo-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src ' /etc/apt/sources.list; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    log "adding Debian's source packages to apt ($sources_list)"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo_cmd[@]}" tee "$sources_list" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
fi

work="$toolchain/.work"
mkdir -p "$toolchain/stamps" "$work/downloads"

stamp_text() { printf '%s\n' "$@"; }
is_built() { [ -f "$toolchain/stamps/$1" ] && [ "$(cat "$toolchain/stamps/$1")" = "$2" ]; }
mark_built() { printf '%s\n' "$2" >"$toolchain/stamps/$1"; }

# Unpacks Debian's source package $1 (with Debian's patches) into $work/src/$1 and
# prints that folder; the version must be $2's.
debian_source() {
    local package=$1 version=$2
    local folder="$work/src/$package"
    if [ ! -f "$folder/.unpacked" ]; then
        (cd "$work/downloads" && [ -n "$(ls "${package}"_*.dsc 2>/dev/null)" ] ||
            apt-get source --download-only "$package" >&2)
        local dsc
        dsc=$(ls "$work/downloads/${package}"_*.dsc | sort -V | tail -n 1)
        case $(basename "$dsc") in
        "${package}_${version}"*) ;;
        *)
            echo "windows-toolchain: $dsc is not version $version" >&2
            exit 1
            ;;
        esac
        rm -rf "$folder"
        mkdir -p "$work/src"
        dpkg-source -x "$dsc" "$folder" >&2
        touch "$folder/.unpacked"
    fi
    echo "$folder"
}

# The toolchain file of MinGW's GCC, for Qt and libcurl.
cat >"$toolchain/toolchain-gcc.cmake" <<EOF
# MinGW-w64's GCC with POSIX threads, for x86_64 Windows; builds Qt and libcurl.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target "$toolchain/qt" "$toolchain/deps")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cmake_build() {
    local source=$1 build=$2 prefix=$3 toolchain_file=$4
    shift 4
    # A build folder left by an interrupted run is built on, not started afresh.
    nice -n 10 cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    nice -n 10 cmake --build "$build" --parallel "$jobs"
    cmake --install "$build"
}

part_started=0
begin_part() {
    part_started=$(date +%s)
    log "building $1"
}
end_part() { log "$1 built in $(($(date +%s) - part_started)) s"; }

# Debian's Qt source has no Wintab headers (not free, so taken out of its tarball),
# which only the Windows platform's support of drawing tablets includes: that
# support is left out of the plugin, as if the feature were off for it alone.
without_wintab() {
    local windows="$1/src/plugins/platforms/windows"
    sed -i 's/QT_CONFIG(tabletevent)/0/' "$windows/qwindowscontext.cpp" "$windows/qwindowspointerhandler.cpp" \
        "$windows/qwindowspointerhandler.h"
    if ! grep -q '^#if 0 // no Wintab' "$windows/qwindowstabletsupport.cpp"; then
        sed -i '1i #if 0 // no Wintab' "$windows/qwindowstabletsupport.cpp"
        echo '#endif' >>"$windows/qwindowstabletsupport.cpp"
    fi
}

# Qt 6.4's Windows platform asks for the dynamic OpenGL loader even when OpenGL is
# off, and for the DirectWrite font database whenever DirectWrite 3 is there,
# although Qt Gui builds that database only with Direct2D (off here, as the program
# draws with the raster engine): each check gets the condition it lacks.
without_dynamic_gl() {
    local windows="$1/src/plugins/platforms/windows"
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$windows/qwindowswindow.cpp"
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
        "$windows/qwindowsintegration.cpp"
}

# Qt base.
stamp=$(stamp_text "qtbase $qt_version" "${qtbase_options[@]}" "without Wintab" "without dynamic OpenGL" "DirectWrite database with Direct2D")
if ! is_built qtbase "$stamp"; then
    begin_part "Qt base $qt_version"
    source=$(debian_source qt6-base "$qt_version")
    without_wintab "$source"
    without_dynamic_gl "$source"
    cmake_build "$source" "$work/build/qtbase" "$toolchain/qt" "$toolchain/toolchain-gcc.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${qtbase_options[@]}"
    mark_built qtbase "$stamp"
    end_part "Qt base"
fi

# Qt's Turkish translations of its own texts. The .qm files are the same for every
# system; Debian's qt6-translations-l10n holds those of this Qt version, made from
# the qt6-translations source package (which apt cannot always fetch: its archive
# is not on every mirror).
translations_version=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
# qt_tr.qm only names the catalogs it is made of (qtbase_tr, qtmultimedia_tr); it
# loads only when every one of them is beside it.
catalogs=(qt_tr.qm qtbase_tr.qm qtmultimedia_tr.qm)
stamp=$(stamp_text "translations $translations_version" "${catalogs[@]}")
if ! is_built translations "$stamp"; then
    case $translations_version in
    "$qt_version"*) ;;
    *)
        echo "windows-toolchain: qt6-translations-l10n $translations_version is not Qt $qt_version's" >&2
        exit 1
        ;;
    esac
    mkdir -p "$toolchain/qt/translations"
    for catalog in "${catalogs[@]}"; do
        cp "/usr/share/qt6/translations/$catalog" "$toolchain/qt/translations/"
    done
    mark_built translations "$stamp"
    log "Turkish translations copied"
fi

# Qt Svg, built like Qt base when its source can be fetched.
stamp=$(stamp_text "qtsvg $qt_version" -DCMAKE_BUILD_TYPE=Release)
if ! is_built qtsvg "$stamp"; then
    if (cd "$work/downloads" && apt-get source --download-only qt6-svg >/dev/null 2>&1); then
        begin_part "Qt Svg $qt_version"
        source=$(debian_source qt6-svg "$qt_version")
        cmake_build "$source" "$work/build/qtsvg" "$toolchain/qt" "$toolchain/qt/lib/cmake/Qt6/qt.toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
        mark_built qtsvg "$stamp"
        end_part "Qt Svg"
    else
        log "Qt Svg: apt cannot fetch the source of qt6-svg; the program draws its icons from PNG files made at build time"
    fi
fi

# libcurl with Schannel; the system's certificate store is its trust.
stamp=$(stamp_text "curl $curl_version" "${curl_options[@]}")
if ! is_built curl "$stamp"; then
    begin_part "libcurl $curl_version"
    source=$(debian_source curl "$curl_version")
    cmake_build "$source" "$work/build/curl" "$toolchain/deps" "$toolchain/toolchain-gcc.cmake" "${curl_options[@]}"
    mark_built curl "$stamp"
    end_part "libcurl"
fi

# QCoro: its headers from Debian's qcoro-qt6-dev. Our code uses only its
# header-only part (tasks, futures, signals), so no library of it is built; a use
# of the compiled part (QCoroTimer, QCoroNetworkReply, ...) fails to link here.
qcoro_installed=$(dpkg-query -W -f='${Version}' qcoro-qt6-dev)
stamp=$(stamp_text "qcoro headers and version $qcoro_installed")
if ! is_built qcoro "$stamp"; then
    case $qcoro_installed in
    "$qcoro_version"*) ;;
    *)
        echo "windows-toolchain: qcoro-qt6-dev $qcoro_installed is not QCoro $qcoro_version" >&2
        exit 1
        ;;
    esac
    rm -rf "$toolchain/deps/include/qcoro6" "$toolchain/deps/lib/cmake/QCoro6"
    mkdir -p "$toolchain/deps/include" "$toolchain/deps/lib/cmake/QCoro6"
    cp -r /usr/include/qcoro6 "$toolchain/deps/include/"
    cat >"$toolchain/deps/lib/cmake/QCoro6/QCoro6Config.cmake" <<'CONFIG'
# QCoro's header-only part, for the MinGW build.
set(QCoro6_VERSION 0.8.0)
get_filename_component(_qcoro_include "${CMAKE_CURRENT_LIST_DIR}/../../../include/qcoro6" ABSOLUTE)
find_package(Qt6 REQUIRED COMPONENTS Core Network)
foreach(_qcoro_component Coro Core Network)
    if(NOT TARGET QCoro6::${_qcoro_component})
        add_library(QCoro6::${_qcoro_component} INTERFACE IMPORTED)
        set_target_properties(QCoro6::${_qcoro_component} PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${_qcoro_include};${_qcoro_include}/qcoro;${_qcoro_include}/QCoro"
            INTERFACE_COMPILE_FEATURES cxx_std_20)
    endif()
endforeach()
set_property(TARGET QCoro6::Core PROPERTY INTERFACE_LINK_LIBRARIES "QCoro6::Coro;Qt6::Core")
set_property(TARGET QCoro6::Network PROPERTY INTERFACE_LINK_LIBRARIES "QCoro6::Core;Qt6::Network")
foreach(_qcoro_component ${QCoro6_FIND_COMPONENTS})
    if(NOT TARGET QCoro6::${_qcoro_component})
        set(QCoro6_${_qcoro_component}_FOUND FALSE)
        if(QCoro6_FIND_REQUIRED_${_qcoro_component})
            set(QCoro6_FOUND FALSE)
            set(QCoro6_NOT_FOUND_MESSAGE "QCoro6 ${_qcoro_component} is not part of the MinGW toolchain")
        endif()
    else()
        set(QCoro6_${_qcoro_component}_FOUND TRUE)
    endif()
endforeach()
CONFIG
    # The version, so that the build's least QCoro is checked here as on Linux.
    cat >"$toolchain/deps/lib/cmake/QCoro6/QCoro6ConfigVersion.cmake" <<VERSION
set(PACKAGE_VERSION $qcoro_version)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
    if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
        set(PACKAGE_VERSION_EXACT TRUE)
    endif()
endif()
VERSION
    mark_built qcoro "$stamp"
    log "QCoro's headers copied"
fi

# The toolchain file of our own code (and of QCoro's headers): Clang for the MinGW
# target, with MinGW's libstdc++ (POSIX threads) and its runtime, GNU ld of
# binutils-mingw-w64. Clang 14 does not find Debian's GCC folder ("12-posix") by
# itself, so the C++ headers and libraries are named here; with the sysroot set,
# no header of Linux's own is on the path.
gcc_dir=$(ls -d /usr/lib/gcc/$target/*-posix | sort -V | tail -n 1)
cat >"$toolchain/toolchain-clang.cmake" <<EOF
# Clang for x86_64-w64-mingw32 against MinGW-w64's C and C++ libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET $target)
set(CMAKE_CXX_COMPILER_TARGET $target)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_SYSROOT /usr/$target)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES $gcc_dir/include/c++ $gcc_dir/include/c++/$target $gcc_dir/include/c++/backward)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L$gcc_dir")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-L$gcc_dir")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-L$gcc_dir")
set(CMAKE_FIND_ROOT_PATH /usr/$target "\${CMAKE_CURRENT_LIST_DIR}/qt" "\${CMAKE_CURRENT_LIST_DIR}/deps")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "\${CMAKE_CURRENT_LIST_DIR}/qt;\${CMAKE_CURRENT_LIST_DIR}/deps")
# Qt's tools (moc, rcc, uic) are the host's: Debian's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# The host's rcc packs resources with zstd, which this Qt, built without it, cannot unpack.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)
# The DLLs that MinGW's runtime brings, which the program carries beside it.
set(ZUVO_MINGW_RUNTIME_DLLS "$gcc_dir/libstdc++-6.dll;$gcc_dir/libgcc_s_seh-1.dll;/usr/$target/lib/libwinpthread-1.dll")
EOF

rm -rf "$work/build"
size=$(du -sh --exclude=.work "$toolchain" | cut -f1)
log "ready in $toolchain ($size, $(($(date +%s) - started)) s)"

if [ -n "$pack_file" ]; then
    mkdir -p "$(dirname "$pack_file")"
    tar -C "$toolchain" --exclude=./.work -cf - . | zstd -q -T0 -19 -f -o "$pack_file"
    log "packed into $pack_file ($(du -h "$pack_file" | cut -f1))"
fi
