dawnlet_test(test-log-services SOURCES log_services_test.cpp LIBS dawnlet_platform_desktop)

dawnlet_test(test-file-manager SOURCES file_manager_test.cpp LIBS dawnlet_platform_desktop)
set_target_properties(test-file-manager PROPERTIES AUTOMOC ON)
