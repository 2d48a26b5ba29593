# The Debian package: `cpack -G DEB` in a build folder makes
# dawnlet_<version>_<arch>.deb of what `cmake --install` puts in place,
# with its library dependencies worked out by dpkg-shlibdeps, and the
# copyright file and changelog Debian wants beside it. cpack finds the
# maintainer when it packs (debian-maintainer.cmake) and stops without one.

set(CPACK_PACKAGE_NAME "dawnlet")
set(CPACK_PACKAGE_VENDOR "${DAWNLET_AUTHORS}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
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

set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/debian-maintainer.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake")
# What those two read at packing time; cpack passes on only CPACK_ names.
set(CPACK_DAWNLET_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_DAWNLET_COPYRIGHT "${CMAKE_SOURCE_DIR}/data/copyright")
set(CPACK_DAWNLET_RELEASE_NOTE "${DAWNLET_RELEASE_NOTE}")
# The changelog's date, in the form Debian's changelog takes.
if(NOT DAWNLET_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "DAWNLET_RELEASE_DATE '${DAWNLET_RELEASE_DATE}' is not a YYYY-MM-DD date")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C date -u -R -d "${DAWNLET_RELEASE_DATE}"
    OUTPUT_VARIABLE CPACK_DAWNLET_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _date_result)
if(NOT _date_result EQUAL 0)
    message(FATAL_ERROR "DAWNLET_RELEASE_DATE '${DAWNLET_RELEASE_DATE}' is not a date")
endif()

include(CPack)
