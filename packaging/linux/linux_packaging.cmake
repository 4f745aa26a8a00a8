# The Linux install: the program and its manual page, its desktop entry, AppStream
# data and icons at the places the desktop looks for them, and the files Debian
# wants beside a package; CPack makes the Debian package.
include(GNUInstallDirs)

set(svg_icon ${PROJECT_SOURCE_DIR}/assets/brand/zuvo_razuzor_icon.svg)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

install(TARGETS zuvo_vodavir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES linux/${ZUVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The AppStream data. Stores show its home page and screenshots, so neither is a
# placeholder: each is left out until its address is given. The screenshots are
# the README's pictures, in its order, with its descriptions as captions and a
# Turkish caption of our own for each.
set(ZUVO_SCREENSHOTS_URL "" CACHE STRING
    "Where the README's pictures (docs/screenshots) are published, for the AppStream data (left out when empty)")
set(turkish_caption_dashboard "Demo kataloğuyla ana sayfa")
set(turkish_caption_book-detail-downloading "Bir kitap indirilirken")
set(turkish_caption_dashboard-on-pen "Kalemdeki kitaplar \"Kalemde\" işaretiyle")
set(turkish_caption_catalog-ticked "Katalogda işaretlenen üç kitap")
set(turkish_caption_pen-content "Kalemin içeriği")
set(turkish_caption_install-queue "Tek kuyrukta kaleme giden üç kitap")
set(turkish_caption_pen-ejected "Kalem durum kartından çıkarıldıktan sonra")
set(ZUVO_METAINFO_LINKS "")
if(ZUVO_HOMEPAGE_URL)
    set(ZUVO_METAINFO_LINKS "  <url type=\"homepage\">${ZUVO_HOMEPAGE_URL}</url>\n")
endif()
set(ZUVO_METAINFO_SCREENSHOTS "")
if(ZUVO_SCREENSHOTS_URL)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
    file(STRINGS ${PROJECT_SOURCE_DIR}/README.md pictures REGEX "^!\\[.+\\]\\(docs/screenshots/[^)]+\\.png\\)$")
    set(kind " type=\"default\"")
    string(APPEND ZUVO_METAINFO_SCREENSHOTS "  <screenshots>\n")
    foreach(picture IN LISTS pictures)
        string(REGEX REPLACE "^!\\[(.+)\\]\\(docs/screenshots/([^)]+)\\.png\\)$" "\\1;\\2" parts "${picture}")
        list(GET parts 0 caption)
        list(GET parts 1 name)
        if(NOT DEFINED turkish_caption_${name})
            message(FATAL_ERROR "The README's picture ${name}.png has no Turkish caption in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
        string(APPEND ZUVO_METAINFO_SCREENSHOTS
            "    <screenshot${kind}>\n"
            "      <caption>${caption}</caption>\n"
            "      <caption xml:lang=\"tr\">${turkish_caption_${name}}</caption>\n"
            "      <image>${ZUVO_SCREENSHOTS_URL}/${name}.png</image>\n"
            "    </screenshot>\n")
        set(kind "")
    endforeach()
    string(APPEND ZUVO_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
configure_file(linux/${ZUVO_APP_ID}.metainfo.xml.in ${ZUVO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZUVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${svg_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ZUVO_APP_ID}.svg)

# Bitmap icons for the desktops and menus that take no SVG, drawn from our SVG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(png_icons)
foreach(size 16 24 32 48 64 128 256)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${ZUVO_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg_icon}
        DEPENDS ${svg_icon}
        VERBATIM)
    list(APPEND png_icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page, and the copyright and changelog Debian wants beside every
# package; the manual and the changelog compressed, as Debian has them.
configure_file(linux/changelog.in changelog.Debian @ONLY)
configure_file(linux/zuvo_vodavir.1 zuvo_vodavir.1 COPYONLY)
set(compressed)
foreach(file changelog.Debian zuvo_vodavir.1)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
        COMMAND gzip --best --no-name --force --keep ${file}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        VERBATIM)
    list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
endforeach()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zuvo_vodavir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES linux/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${doc_dir})
install(FILES linux/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})

add_custom_target(zuvo_linux_package_files ALL DEPENDS ${png_icons} ${compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in Turkish (its errors reach the user as details).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The program's fonts: its texts in Open Sans, its emoji in colour.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-open-sans, fonts-noto-color-emoji")
# "Kalemi Çıkar" asks UDisks2, which desktops have; without it the program says so.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "udisks2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
