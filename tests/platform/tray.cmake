# The tray item as panels see it, over a private session bus (dbus-daemon).
find_package(Qt6 REQUIRED COMPONENTS Test)
dawnlet_test(test-status-notifier
    SOURCES status_notifier_item_test.cpp
    LIBS dawnlet_app dawnlet_menubar dawnlet_platform_tray Qt6::DBus Qt6::Test)
set_target_properties(test-status-notifier PROPERTIES AUTOMOC ON)
