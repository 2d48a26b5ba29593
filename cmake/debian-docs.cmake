# Run by cpack on the staged tree just before it packs
# (CPACK_PRE_BUILD_SCRIPTS): adds the files Debian wants in every package's
# doc folder, the copyright file and the changelog, which a plain
# `cmake --install` has no use for, and leaves every folder 0755 whatever
# the umask of the build, as dpkg expects.

set(_root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(_doc "${_root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${_doc}")
file(COPY_FILE "${CPACK_DAWNLET_COPYRIGHT}" "${_doc}/copyright")

# A native package's changelog: one entry for this version, its note
# wrapped within the 80 columns Debian's tools allow.
string(REGEX REPLACE "[ \t\n]+" ";" _words "${CPACK_DAWNLET_RELEASE_NOTE}")
set(_changes "")
set(_line "  *")
foreach(_word IN LISTS _words)
    string(LENGTH "${_line} ${_word}" _length)
    if(_length GREATER 78 AND NOT _line MATCHES "^ *\\*?$")
        string(APPEND _changes "${_line}\n")
        set(_line "   ")
    endif()
    string(APPEND _line " ${_word}")
endforeach()
string(APPEND _changes "${_line}\n")
file(WRITE "${_doc}/changelog"
    "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
    "${_changes}\n"
    " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_DAWNLET_CHANGELOG_DATE}\n")
# -n keeps the file's name and time out of the archive, so that the same
# version packs to the same bytes.
execute_process(COMMAND gzip -9 -n -f "${_doc}/changelog" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_doc}/changelog")
endif()

file(CHMOD "${_doc}/copyright" "${_doc}/changelog.gz"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE _folders LIST_DIRECTORIES true "${_root}/*")
list(APPEND _folders "${_root}")
foreach(_folder IN LISTS _folders)
    if(IS_DIRECTORY "${_folder}" AND NOT IS_SYMLINK "${_folder}")
        file(CHMOD "${_folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
            GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
