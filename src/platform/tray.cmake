# The tray item behind its interface, with the test double beside it.
add_library(dawnlet_platform_tray STATIC
    status_item.h
    system_tray_item.cpp
    fake_status_item.h
    fake_status_item.cpp
)
set_target_properties(dawnlet_platform_tray PROPERTIES AUTOMOC ON)
target_include_directories(dawnlet_platform_tray PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(dawnlet_platform_tray
    PUBLIC dawnlet_platform Qt6::Widgets dawnlet_sanitizers
    PRIVATE dawnlet_warnings)
