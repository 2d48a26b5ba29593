# The layers of src/, lowest first: time, model, clock, files, log,
# platform, menubar, settings, app, status. A layer's headers are included as
# "<layer>/<file>.h", and each layer's library offers them through an include
# root of its own that holds that one folder (a link into src/), so a file
# sees the headers of its own layer and of the layers its library links, and
# no others: an include that points up the stack fails to compile.
function(dawnlet_layer_headers target layer)
    set(root "${CMAKE_BINARY_DIR}/layers/${layer}")
    set(link "${root}/${layer}")
    set(folder "${CMAKE_SOURCE_DIR}/src/${layer}")
    set(current "")
    if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" current)
    endif()
    # Made again when the sources have moved since the last configure.
    if(NOT current STREQUAL folder)
        file(REMOVE "${link}")
        file(MAKE_DIRECTORY "${root}")
        file(CREATE_LINK "${folder}" "${link}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
