# The Debian package (./run package): nalosale and naloctl, their modules, the About box's animation,
# the desktop entry and its icon, the README, the copyright file and changelog, and the two manual pages.
# dpkg-shlibdeps finds the libraries the programs and the modules link; Depends adds what Qt and the
# program load at run time without linking it.

set(NALO_MAN_PAGE ${CMAKE_BINARY_DIR}/naloctl.1)
add_custom_command(OUTPUT ${NALO_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -DNALOCTL=$<TARGET_FILE:naloctl> -DIN=${CMAKE_CURRENT_LIST_DIR}/naloctl.1.in
            -DOUT=${NALO_MAN_PAGE} -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    DEPENDS naloctl ${CMAKE_CURRENT_LIST_DIR}/naloctl.1.in ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    VERBATIM)
set(NALOSALE_MAN_PAGE ${CMAKE_BINARY_DIR}/nalosale.1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nalosale.1.in ${NALOSALE_MAN_PAGE} @ONLY)
set(NALO_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${NALO_CHANGELOG} COPYONLY)
# gzip -n: no name or time stamp, so the same sources give the same package.
add_custom_command(OUTPUT ${NALOSALE_MAN_PAGE}.gz ${NALO_CHANGELOG}.gz
    COMMAND gzip -9nkf ${NALOSALE_MAN_PAGE} ${NALO_CHANGELOG}
    DEPENDS ${NALOSALE_MAN_PAGE} ${NALO_CHANGELOG}
    VERBATIM)
set(NALO_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
add_custom_command(OUTPUT ${NALO_COPYRIGHT}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${NALO_COPYRIGHT} -P ${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake
    VERBATIM)
add_custom_target(nalo_man_page ALL DEPENDS ${NALO_MAN_PAGE}.gz ${NALOSALE_MAN_PAGE}.gz ${NALO_CHANGELOG}.gz ${NALO_COPYRIGHT})

install(FILES ${NALO_MAN_PAGE}.gz ${NALOSALE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${NALO_COPYRIGHT} ${NALO_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nalosale)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/nalosale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/nalosale.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nalosale)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nalosale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Nalo 門市系統開發小組 <pos@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale for computer-peripheral stalls (Traditional Chinese, Big5)")
# Lines of the long description within 80 characters, as lintian asks.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "NaloSale rings up sales at the counter and prints their invoices, takes\n"
    "orders with a deposit, returns and voided invoices, the day's totals and\n"
    "export, the head office's merge and conversion, the product master and\n"
    "barcode labels. naloctl creates a store and runs its batch jobs, backups,\n"
    "restores and a set-up check.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SQLite driver and window-system plugin, its zh_TW button texts, the Chinese font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
