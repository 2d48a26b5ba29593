# Single running copy per user and the quitting Unix signals.
add_library(dawnlet_platform_app STATIC
    single_instance.cpp
    quit_signals.cpp
)
set_target_properties(dawnlet_platform_app PROPERTIES AUTOMOC ON)
target_include_directories(dawnlet_platform_app PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(dawnlet_platform_app
    PUBLIC dawnlet_platform Qt6::Core Qt6::Network dawnlet_sanitizers
    PRIVATE dawnlet_warnings)
