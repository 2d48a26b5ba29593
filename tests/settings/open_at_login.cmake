dawnlet_test(test-open-at-login SOURCES open_at_login_test.cpp
    LIBS dawnlet_settings dawnlet_platform_desktop Qt6::Widgets)
