# The maintainer the Debian package names, found as Debian's own tools find
# it: the name in DEBFULLNAME and the address in DEBEMAIL (which may also
# hold "Name <address>", as dch accepts), else git's user.name and
# user.email in the source tree. Without both a name and an address nothing
# is packed: the package never carries a made-up contact.
#
# cpack reads this file when it packs (CPACK_PROJECT_CONFIG_FILE), so the
# maintainer is whoever packs, with the environment of that moment rather
# than of the configure run. Run on its own it prints the maintainer or
# stops saying what to set, so that scripts/package can ask before it builds:
#   cmake [-DDAWNLET_SOURCE_DIR=<checkout>] -P cmake/debian-maintainer.cmake

if(DEFINED CPACK_DAWNLET_SOURCE_DIR)
    set(_source_dir "${CPACK_DAWNLET_SOURCE_DIR}")
elseif(DEFINED DAWNLET_SOURCE_DIR)
    set(_source_dir "${DAWNLET_SOURCE_DIR}")
else()
    get_filename_component(_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(_name "$ENV{DEBFULLNAME}")
set(_name_from "DEBFULLNAME")
set(_address "$ENV{DEBEMAIL}")
set(_address_from "DEBEMAIL")
string(STRIP "${_name}" _name)
string(STRIP "${_address}" _address)
if(_address MATCHES "^(.*[^ ]) *<([^<>]*)>$")
    if(_name STREQUAL "")
        set(_name "${CMAKE_MATCH_1}")
    endif()
    set(_address "${CMAKE_MATCH_2}")
endif()

foreach(_field IN ITEMS name address)
    if(NOT _${_field} STREQUAL "")
        continue()
    endif()
    if(_field STREQUAL "name")
        set(_key user.name)
    else()
        set(_key user.email)
    endif()
    execute_process(COMMAND git -C "${_source_dir}" config --get ${_key}
        OUTPUT_VARIABLE _value OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _result ERROR_QUIET)
    if(_result EQUAL 0)
        set(_${_field} "${_value}")
        set(_${_field}_from "git's ${_key}")
    endif()
endforeach()

set(_problem "")
if(_name STREQUAL "" AND _address STREQUAL "")
    set(_problem "No maintainer for the Debian package")
elseif(_name STREQUAL "")
    set(_problem "No maintainer's name for the Debian package (the address is ${_address})")
elseif(_address STREQUAL "")
    set(_problem "No maintainer's address for the Debian package (the name is ${_name})")
elseif(_name MATCHES "[<>,\"\n]")
    # A comma or quote would make the Maintainer field read as two contacts.
    set(_problem "The maintainer's name '${_name}' (from ${_name_from}) holds one of < > , \" which the package's Maintainer field can't carry")
elseif(NOT _address MATCHES "^[^@<>, \"\n]+@[^@<>, \"\n]+$")
    set(_problem "'${_address}' (from ${_address_from}) is not a mail address")
endif()
if(NOT _problem STREQUAL "")
    message(FATAL_ERROR "${_problem}. Set DEBFULLNAME and DEBEMAIL, as for Debian's own "
        "tools, or git's user.name and user.email, to your own name and address, e.g.\n"
        "  export DEBFULLNAME='Your Name' DEBEMAIL='you@example.org'")
endif()

if(DEFINED CPACK_GENERATOR)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_name} <${_address}>")
else()
    message(STATUS "Package maintainer: ${_name} <${_address}>")
endif()
