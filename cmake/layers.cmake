# The layers of src/, lowest first: time, model, clock, files, log,
# platform, menubar, settings, app, status. The platform layer is split
# further into rooms, one per library (platform/folders, platform/tray,
# platform/tray/dbus, ...), held apart the same way.
#
# A room's headers are included as "<room>/<file>.h" ("time/calendar.h",
# "platform/tray/status_item.h"), and each room's library offers them through
# an include root of its own, ${CMAKE_BINARY_DIR}/layers/<room with - for />
# (layers/platform-tray), that holds the room's path with a link to each of
# its headers: so a file sees the headers of its own room and of the rooms
# its library links, and no others, and an include that points up the stack
# or into a room beside it fails to compile. Headers are linked one by one
# rather than the folder whole, so that a room inside another
# (platform/tray/dbus in platform/tray) stays out of the outer room's sight.
function(dawnlet_layer_headers target room)
    string(REPLACE "/" "-" root_name "${room}")
    set(root "${CMAKE_BINARY_DIR}/layers/${root_name}")
    set(shown "${root}/${room}")
    set(folder "${CMAKE_SOURCE_DIR}/src/${room}")
    # A header added or removed makes the build configure again.
    file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*.h")
    # An earlier build linked the folder whole.
    if(IS_SYMLINK "${shown}")
        file(REMOVE "${shown}")
    endif()
    file(MAKE_DIRECTORY "${shown}")
    # Links to headers that have moved away since the last configure go.
    file(GLOB present LIST_DIRECTORIES true RELATIVE "${shown}" "${shown}/*")
    foreach(name IN LISTS present)
        if(NOT name IN_LIST headers)
            file(REMOVE "${shown}/${name}")
        endif()
    endforeach()
    foreach(name IN LISTS headers)
        set(link "${shown}/${name}")
        set(current "")
        if(IS_SYMLINK "${link}")
            file(READ_SYMLINK "${link}" current)
        endif()
        if(NOT current STREQUAL "${folder}/${name}")
            file(REMOVE "${link}")
            file(CREATE_LINK "${folder}/${name}" "${link}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
