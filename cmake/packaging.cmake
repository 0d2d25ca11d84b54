# What `cmake --install` lays out, and the Debian package that CPack makes of it (scripts/package).
# PENNARO_APP_ID and PENNARO_ICON_SIZES come from CMakeLists.txt.
include(GNUInstallDirs)
set(PENNARO_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

install(TARGETS pennaro pennaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Making the package builds what it installs (scripts/package), not every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(PENNARO_INSTALLED_TARGETS pennaro pennaro-cli)

if(NOT UNIX OR APPLE)
  return()
endif()

# The desktop entry, the metadata and the icons, where the freedesktop menus and software centres look.
set(share ${CMAKE_INSTALL_DATAROOTDIR})
set(staged ${CMAKE_BINARY_DIR}/packaging)
install(FILES ${PENNARO_PACKAGING_DIR}/${PENNARO_APP_ID}.desktop DESTINATION ${share}/applications)
configure_file(${PENNARO_PACKAGING_DIR}/${PENNARO_APP_ID}.metainfo.xml.in
               ${staged}/${PENNARO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${staged}/${PENNARO_APP_ID}.metainfo.xml DESTINATION ${share}/metainfo)
install(FILES ${PENNARO_PACKAGING_DIR}/icons/${PENNARO_APP_ID}.svg
        DESTINATION ${share}/icons/hicolor/scalable/apps)
foreach(size ${PENNARO_ICON_SIZES})
  install(FILES ${PENNARO_PACKAGING_DIR}/icons/${size}.png
          DESTINATION ${share}/icons/hicolor/${size}x${size}/apps RENAME ${PENNARO_APP_ID}.png)
endforeach()

# Manual pages and the Debian changelog are installed compressed, without a time stamp in the gzip
# header, so that the same sources make the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(pennaro_gzip source name destination)
  set(plain ${staged}/${name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${GZIP_PROGRAM} -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  list(APPEND PENNARO_GZIPPED ${plain}.gz)
  set(PENNARO_GZIPPED ${PENNARO_GZIPPED} PARENT_SCOPE)
  install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()

pennaro_gzip(${PENNARO_PACKAGING_DIR}/pennaro.1 pennaro.1 ${CMAKE_INSTALL_MANDIR}/man1)
pennaro_gzip(${PENNARO_PACKAGING_DIR}/pennaro-cli.1 pennaro-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents: its copyright and a changelog entry for this version and its date.
set(PENNARO_PACKAGE_MAINTAINER "Pennaro developers <maintainers@pennaro.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
execute_process(COMMAND date -u -R -d "${PENNARO_RELEASE_DATE}" OUTPUT_VARIABLE PENNARO_CHANGELOG_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PENNARO_PACKAGING_DIR}/debian/changelog.in ${staged}/changelog.in @ONLY)
set(docdir ${share}/doc/pennaro)
pennaro_gzip(${staged}/changelog.in changelog ${docdir})
install(FILES ${PENNARO_PACKAGING_DIR}/debian/copyright DESTINATION ${docdir})
add_custom_target(pennaro_gzipped ALL DEPENDS ${PENNARO_GZIPPED})
list(APPEND PENNARO_INSTALLED_TARGETS pennaro_gzipped)

# The Debian package: pennaro_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pennaro)
set(CPACK_PACKAGE_VENDOR "Pennaro developers")
set(CPACK_PACKAGE_CONTACT "${PENNARO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trading journal (交易紀錄) for stocks, futures, crypto and forex")
file(READ ${PENNARO_PACKAGING_DIR}/debian/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PENNARO_PACKAGE_MAINTAINER}")
# The libraries come from the binaries; the Chinese texts of Qt's own dialogs and the fonts that hold
# the window's Chinese text and its emoji are looked up at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# What scripts/package builds before CPack runs.
add_custom_target(pennaro_installed DEPENDS ${PENNARO_INSTALLED_TARGETS})
