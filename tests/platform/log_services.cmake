dawnlet_test(test-log-services SOURCES log_services_test.cpp LIBS dawnlet_platform_desktop)

dawnlet_test(test-file-manager SOURCES file_manager_test.cpp LIBS dawnlet_platform_desktop)
set_target_properties(test-file-manager PROPERTIES AUTOMOC ON)

# The login item, with the checks that a desktop session reads its entry as
# written: desktop-file-validate and GLib through the system's python3-gi.
dawnlet_test(test-login-item SOURCES login_item_test.cpp LIBS dawnlet_platform_desktop Qt6::Core)
target_compile_definitions(test-login-item PRIVATE
    DAWNLET_SYSTEM_PYTHON="/usr/bin/python3"
    DAWNLET_DESKTOP_ENTRY_ARGV="${CMAKE_CURRENT_SOURCE_DIR}/desktop_entry_argv.py")
