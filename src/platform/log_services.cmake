# The launch report's view of the system, the file manager reveal, the login
# item and the Show Log command; needs Qt's GUI (screens) and D-Bus.
add_library(dawnlet_platform_desktop STATIC
    launch_snapshot.cpp
    login_item.cpp
    file_manager.cpp
    show_log.cpp
)
target_link_libraries(dawnlet_platform_desktop
    PUBLIC dawnlet_platform dawnlet_log Qt6::Gui Qt6::DBus
    PRIVATE dawnlet_build_info dawnlet_warnings)
