# When the tray looks again: planned instants on the wall clock with file
# watching, or once a second where the kernel lacks the timer; QtCore only.
add_library(dawnlet_platform_scheduling STATIC
    update_scheduler.h
    update_scheduler.cpp
)
set_target_properties(dawnlet_platform_scheduling PROPERTIES AUTOMOC ON)
target_include_directories(dawnlet_platform_scheduling PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(dawnlet_platform_scheduling
    PUBLIC dawnlet_platform Qt6::Core dawnlet_sanitizers
    PRIVATE dawnlet_warnings)
