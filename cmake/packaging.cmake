# The Debian package: `cpack -G DEB` in a build folder makes
# dawnlet_<version>_<arch>.deb of what `cmake --install` puts in place,
# with its library dependencies worked out by dpkg-shlibdeps.

set(DAWNLET_PACKAGE_MAINTAINER "${DAWNLET_AUTHORS}" CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME "dawnlet")
set(CPACK_PACKAGE_VENDOR "${DAWNLET_AUTHORS}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${DAWNLET_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray countdown to the next planned wake-up")
# Lines as the control file wants them, each under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Dawnlet sits in the system tray and tells you how long remains until your
next planned wake-up. Wake-ups ring daily, on chosen weekdays or once on a
date; in the hours before one the tray shows the time left in a pill that
turns from grey towards red.
.
dawnlet-status prints the same countdown for waybar, polybar and other
status bars.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The zone database the clock reads; not a library, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata")
if(DAWNLET_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DAWNLET_HOMEPAGE}")
endif()

include(CPack)
