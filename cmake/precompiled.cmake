# Precompiled headers. Most of a build's time goes into parsing the same Qt
# and GoogleTest headers again for every file; each target instead parses
# the ones its files use most once, into a header its files start from.
# Which set a target gets follows from what it links, directly or through
# our own libraries, so the Qt-free core never sees a Qt header this way and
# the layer probes stay meaningful.
#
# A precompiled header includes its headers in every file of the target, so
# a file that forgets an include of one of them still compiles here; a build
# with -DDAWNLET_PCH=OFF shows such a file.
option(DAWNLET_PCH "Precompile the headers most files of a target include" ON)

set(_dawnlet_pch_std <algorithm> <chrono> <cstdint> <filesystem> <functional> <memory> <optional> <string>
    <string_view> <utility> <variant> <vector>)
set(_dawnlet_pch_qt_core <QtCore/QByteArray> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QTimer> <QtCore/QVariant>)
set(_dawnlet_pch_qt_gui <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPalette>)
set(_dawnlet_pch_qt_widgets <QtWidgets/QApplication> <QtWidgets/QMenu> <QtWidgets/QWidget>)
set(_dawnlet_pch_qt_dbus <QtDBus/QDBusConnection> <QtDBus/QDBusMessage>)
set(_dawnlet_pch_qt_test <QtTest/QSignalSpy> <QtTest/QTest>)
set(_dawnlet_pch_gtest <gmock/gmock.h> <gtest/gtest.h>)

# Every library `target` links, directly or through the libraries of this
# project it links, into `out` (imported targets are named, not followed).
function(_dawnlet_linked_libraries target out)
    set(seen "")
    set(pending "${target}")
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${current}")
        if(NOT TARGET "${current}")
            continue()
        endif()
        get_target_property(imported "${current}" IMPORTED)
        if(imported)
            continue()
        endif()
        get_target_property(type "${current}" TYPE)
        set(links "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct "${current}" LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface "${current}" INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "^\\$<")
                list(APPEND pending "${link}")
            endif()
        endforeach()
    endwhile()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(_dawnlet_precompile target)
    _dawnlet_linked_libraries("${target}" links)
    set(headers ${_dawnlet_pch_std})
    if("Qt6::Core" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_qt_core})
    endif()
    if("Qt6::Gui" IN_LIST links OR "Qt6::Widgets" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_qt_gui})
    endif()
    if("Qt6::Widgets" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_qt_widgets})
    endif()
    if("Qt6::DBus" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_qt_dbus})
    endif()
    if("Qt6::Test" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_qt_test})
    endif()
    if("GTest::gtest" IN_LIST links OR "GTest::gtest_main" IN_LIST links OR "GTest::gmock" IN_LIST links)
        list(APPEND headers ${_dawnlet_pch_gtest})
    endif()
    target_precompile_headers("${target}" PRIVATE ${headers})
endfunction()

# Gives every compiled target under `folder` its precompiled header; called
# once, after all targets exist.
function(dawnlet_precompile_headers folder)
    if(NOT DAWNLET_PCH)
        return()
    endif()
    get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type "${target}" TYPE)
        # The probes include one header and must fail on it alone.
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$"
           OR target MATCHES "^layer-probe-")
            continue()
        endif()
        # Writing the precompiled header costs about one file's parse, so a
        # target compiled in one or two pieces gains nothing from it; a unity
        # build compiles its files a batch at a time.
        get_target_property(sources "${target}" SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        get_target_property(unity "${target}" UNITY_BUILD)
        if(unity)
            get_target_property(batch "${target}" UNITY_BUILD_BATCH_SIZE)
            if(batch GREATER 0)
                math(EXPR count "(${count} + ${batch} - 1) / ${batch}")
            else()
                set(count 1)
            endif()
        endif()
        if(count GREATER 2)
            _dawnlet_precompile("${target}")
        endif()
    endforeach()
    get_property(folders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS folders)
        dawnlet_precompile_headers("${child}")
    endforeach()
endfunction()
