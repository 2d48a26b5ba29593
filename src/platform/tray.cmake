# The tray item behind its interface, with the test double beside it: the
# system tray icon, our own StatusNotifierItem with its dbusmenu export, and
# the item that switches between the two as panels come and go.
add_library(dawnlet_platform_tray STATIC
    status_item.h
    system_tray_item.cpp
    fake_status_item.h
    fake_status_item.cpp
    dbus_tray_types.h
    dbus_tray_types.cpp
    dbus_menu.h
    dbus_menu.cpp
    status_notifier_item.h
    status_notifier_item.cpp
)
set_target_properties(dawnlet_platform_tray PROPERTIES AUTOMOC ON)
target_include_directories(dawnlet_platform_tray PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(dawnlet_platform_tray
    PUBLIC dawnlet_platform Qt6::Widgets Qt6::DBus dawnlet_sanitizers
    PRIVATE dawnlet_warnings)
