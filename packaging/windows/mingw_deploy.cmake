# The install of the MinGW build made on Linux with scripts/windows-toolchain.sh,
# where no windeployqt runs: the folder is laid out as windeployqt lays it out for
# the MSVC build (windows_packaging.cmake), from the toolchain's own files. The
# program and the libraries it loads go to bin/, Qt's plugins to bin/<kind>/, Qt's
# Turkish translations to bin/translations.
install(TARGETS zuvo_vodavir RUNTIME DESTINATION bin)

# Qt's libraries that the program loads, and libcurl. Qt's own dependencies (zlib,
# PCRE2, HarfBuzz, FreeType, libpng, libjpeg) are built into them; QCoro is headers only.
# libcurl's imported target is the logic library's folder's; found again for this one.
find_package(CURL REQUIRED)
set(zuvo_deployed_libraries Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent CURL::libcurl)
if(TARGET Qt6::Svg)
    list(APPEND zuvo_deployed_libraries Qt6::Svg)
endif()
foreach(library IN LISTS zuvo_deployed_libraries)
    install(FILES $<TARGET_FILE:${library}> DESTINATION bin)
endforeach()

# The compiler's runtime: the C++ library, the unwinder and the threads of MinGW-w64,
# which the toolchain file names.
if(NOT ZUVO_MINGW_RUNTIME_DLLS)
    message(FATAL_ERROR "ZUVO_MINGW_RUNTIME_DLLS is not set: configure with the toolchain-clang.cmake of scripts/windows-toolchain.sh")
endif()
install(FILES ${ZUVO_MINGW_RUNTIME_DLLS} DESTINATION bin)

# The plugins windeployqt chooses for these modules: the platform, the styles, the
# image formats, the SVG icon engine and the TLS backend (Schannel: HTTPS fails
# without it, so a toolchain that lacks it stops the configuration).
set(zuvo_plugins
    platforms Qt6::QWindowsIntegrationPlugin
    styles Qt6::QWindowsVistaStylePlugin
    tls Qt6::QSchannelBackendPlugin
    imageformats Qt6::QGifPlugin
    imageformats Qt6::QICOPlugin
    imageformats Qt6::QJpegPlugin)
if(TARGET Qt6::Svg)
    list(APPEND zuvo_plugins imageformats Qt6::QSvgPlugin iconengines Qt6::QSvgIconPlugin)
endif()
while(zuvo_plugins)
    list(POP_FRONT zuvo_plugins kind plugin)
    if(NOT TARGET ${plugin})
        message(FATAL_ERROR "${plugin} is not part of this Qt: the install would lack bin/${kind}")
    endif()
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION bin/${kind})
endwhile()

# Qt's translations of its own texts, from the translations folder beside its plugins:
# qt_tr.qm names the catalogs it is made of, and loads only with all of them beside it.
get_target_property(zuvo_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(zuvo_qt_prefix "${zuvo_qt_core_dll}/../.." ABSOLUTE)
foreach(catalog qt_tr.qm qtbase_tr.qm qtmultimedia_tr.qm)
    if(NOT EXISTS "${zuvo_qt_prefix}/translations/${catalog}")
        message(FATAL_ERROR "${zuvo_qt_prefix}/translations/${catalog} is missing")
    endif()
    install(FILES "${zuvo_qt_prefix}/translations/${catalog}" DESTINATION bin/translations)
endforeach()
