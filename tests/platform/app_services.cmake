find_package(Qt6 REQUIRED COMPONENTS Test)

dawnlet_test(test-app-services
    SOURCES single_instance_test.cpp quit_signals_test.cpp app_services_main.cpp
    LIBS dawnlet_platform_app Qt6::Test)
