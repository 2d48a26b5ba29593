dawnlet_test(test-log-services SOURCES log_services_test.cpp LIBS dawnlet_platform_desktop)
