# The Windows install: the program in bin/ with everything it loads beside it (the
# Qt and QCoro libraries with their own dependencies, Qt's plugins, the compiler's
# runtime), so that the folder runs on a machine without Qt; CPack makes an
# installer (NSIS) and a zip of the same folder. The commands are in docs/WINDOWS.md.

if(CMAKE_CROSSCOMPILING)
    include(${CMAKE_CURRENT_LIST_DIR}/mingw_deploy.cmake)
else()
    install(TARGETS zuvo_vodavir
        RUNTIME_DEPENDENCIES
            # The system's own libraries stay out: every Windows has them.
            PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
            POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll$"
            DIRECTORIES $<TARGET_FILE_DIR:Qt6::Core> $<TARGET_FILE_DIR:QCoro6::Core>
        RUNTIME DESTINATION bin)

    # The compiler's runtime libraries, beside the program rather than as a system-wide
    # redistributable that a parent would have to install first.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION bin)
    include(InstallRequiredSystemLibraries)

    # Qt's plugins: windeployqt copies the platform, style, image format and icon
    # engine plugins the program needs, and Qt's Turkish translations of its own
    # texts into bin/translations. The TLS backend is a plugin too, and HTTPS
    # fails without it; the QCoro libraries are no Qt's, so windeployqt leaves them to
    # the runtime dependencies above. The install stops when any of them is missing.
    get_target_property(moc_location Qt6::moc LOCATION)
    get_filename_component(qt_tools_dir "${moc_location}" DIRECTORY)
    find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS "${qt_tools_dir}" REQUIRED)
    set(required_libraries)
    foreach(qcoro_library QCoro6::Core QCoro6::Network)
        get_target_property(type ${qcoro_library} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
            list(APPEND required_libraries "$<TARGET_FILE_NAME:${qcoro_library}>")
        endif()
    endforeach()
    install(CODE "
        set(bin \"\${CMAKE_INSTALL_PREFIX}/bin\")
        execute_process(
            COMMAND \"${WINDEPLOYQT_EXECUTABLE}\" --release --translations tr --no-system-d3d-compiler
                    --no-opengl-sw --no-compiler-runtime --dir \"\${bin}\" \"\${bin}/$<TARGET_FILE_NAME:zuvo_vodavir>\"
            COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB tls_backends \"\${bin}/tls/*schannel*.dll\")
        if(NOT tls_backends)
            message(FATAL_ERROR \"windeployqt deployed no Schannel TLS backend into bin/tls\")
        endif()
        if(NOT EXISTS \"\${bin}/translations/qt_tr.qm\")
            message(FATAL_ERROR \"windeployqt deployed no Turkish translations of Qt into bin/translations\")
        endif()
        foreach(library ${required_libraries})
            if(NOT EXISTS \"\${bin}/\${library}\")
                message(FATAL_ERROR \"\${library} is missing from bin\")
            endif()
        endforeach()
    ")
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME "ZUVO-Vodavir-${PROJECT_VERSION}-windows-x64")
set(CPACK_NSIS_PACKAGE_NAME "ZUVO Vodavir")
# A 64-bit program gets a 64-bit installer: a 32-bit one resolves $PROGRAMFILES to
# "Program Files (x86)" and writes its uninstall entry into the 32-bit registry view.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "ZUVO Vodavir")
file(TO_NATIVE_PATH "${CMAKE_CURRENT_LIST_DIR}/zuvo_vodavir.ico" icon)
set(CPACK_NSIS_MUI_ICON "${icon}")
set(CPACK_NSIS_MUI_UNIICON "${icon}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\zuvo_vodavir.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "destek@zuvo.example.com")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The Start menu and desktop shortcuts of CPACK_PACKAGE_EXECUTABLES.
set(CPACK_CREATE_DESKTOP_LINKS zuvo_vodavir)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
