# Installing Lintrawen HTTPd for a desktop (the program, its menu entry, its icons
# and its AppStream description) and building its Debian package with CPack.
include(GNUInstallDirs)

# The id under which the desktop and software centres know the program: the
# project's address, https://lintrawen.example/httpd/, read backwards.
set(HTTPD_APP_ID example.lintrawen.httpd)
set(HTTPD_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(HTTPD_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/icons)

install(TARGETS lintrawen-httpd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HTTPD_PACKAGING_DIR}/${HTTPD_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HTTPD_PACKAGING_DIR}/${HTTPD_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 256)
  install(FILES ${HTTPD_ICON_DIR}/lintrawen-httpd-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME lintrawen-httpd.png)
endforeach()
install(FILES ${HTTPD_ICON_DIR}/lintrawen-httpd.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME lintrawen-httpd)
set(CPACK_PACKAGE_VENDOR "Marrowby Development")
set(CPACK_PACKAGE_CONTACT "Lintrawen HTTPd developers <httpd@lintrawen.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://lintrawen.example/httpd/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small web server that shares a folder with your network")
set(CPACK_PACKAGE_DESCRIPTION
  "Lintrawen HTTPd shares one folder of your computer with the browsers, phones and
download tools on your network, and shows in one window who is connected, what
they are fetching and how fast. It serves files, folder listings and whole
folders as ZIP archives over plain HTTP/1.1, with resumable downloads. When you
turn it on, it takes files sent from other devices into a folder you choose, and
it can keep the share to a private link. It has no accounts, scripts or
encryption.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the Qt 6 and C++ runtime packages from the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin comes with libqt6gui6; the Wayland one and the desktop's
# look are separate packages that a desktop usually has already; xdg-utils opens the
# receive folder from a notice where the desktop has no opener of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-gtk-platformtheme, xdg-utils")

include(CPack)
