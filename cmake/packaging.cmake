# The Debian package: `cpack -G DEB` in a build folder (or `cmake --workflow --preset deb`) packs
# what `cmake --install` puts in place into tarvo-studio_<version>_amd64.deb.
set(CPACK_PACKAGE_NAME tarvo-studio)
set(CPACK_PACKAGE_VENDOR Alvenna)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Convert alert clips to WebM with VP9 alpha and Opus audio")
# Debian wants the long description's lines under 80 columns; dpkg-deb keeps these breaks.
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvo Studio turns one video clip at a time into a WebM file with VP9
video that keeps its alpha channel and Opus audio. It is made for streamers
whose short animated alerts are laid over a broadcast by OBS, Twitch or
Kick: the alert must stay transparent and fit under the file size the alert
service accepts. The conversion itself is done by FFmpeg.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Alvenna)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps. The rest it needs at run time without
# linking them: the encoder it starts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_checks.cmake)

include(CPack)
