# Installation rules and the Debian package (CPack).
#
#   cmake --build build --target package   ->  build/kovanta_<version>_amd64.deb
#
# The version comes from project(VERSION) alone; the package name and the metainfo release use it.

include(GNUInstallDirs)

# AppStream identity. The project has no web home yet: the id, the home page and the addresses
# below are placeholders under example.org, to be replaced in this one place when it gets one.
set(KOVANTA_APP_ID "org.example.Kovanta")
set(KOVANTA_HOMEPAGE "https://example.org/kovanta")
set(KOVANTA_SCREENSHOT_URL "${KOVANTA_HOMEPAGE}/screens.png")  # docs/screens.png, published
set(KOVANTA_DEVELOPER "Kovanta developers")
set(KOVANTA_MAINTAINER "${KOVANTA_DEVELOPER} <kovanta@example.org>")
# Date of the release named by project(VERSION); change the two together.
set(KOVANTA_RELEASE_DATE "2026-12-11")

set(KOVANTA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
configure_file(${KOVANTA_PACKAGING_DIR}/kovanta.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${KOVANTA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS kovanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOVANTA_PACKAGING_DIR}/kovanta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KOVANTA_PACKAGING_DIR}/kovanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${KOVANTA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KOVANTA_PACKAGING_DIR}/kovanta-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kovanta.xml)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kovanta")
set(CPACK_PACKAGE_VENDOR "${KOVANTA_DEVELOPER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description of the package, wrapped as the control file wants it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Kovanta is a small desktop field book for surveyors who run a levelling line"
       "by the height-of-instrument method: a benchmark, then turning points and"
       "numbered stations in any order. Every reading becomes a row of a running"
       "field book (BS, IH, FS, GH) that can be undone row by row, printed, and"
       "saved as a level database file (*.ldb) to open again in a viewer."
       "The screens are in Japanese.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KOVANTA_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")  # kovanta_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVANTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binary links (Qt 6, libstdc++, libc) come from dpkg-shlibdeps, which reads the
# packages' symbols files; CPack appends these, which are loaded at run time only: the Qt platform
# plugins, the Japanese faces the screens ask for, Qt's translations of its dialogs, and
# libxlsxwriter, opened when the first workbook is exported.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n,
     libxlsxwriter4 (>= 1.1.4)")

# Keep build trees and version control out of `package_source`.
set(CPACK_SOURCE_GENERATOR "TXZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "/shots/")

include(CPack)
