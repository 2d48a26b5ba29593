// Widgets and images need an application object, made once for the program.
#include <QApplication>

#include "support/qt_test_application.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new dawnlet::testing::QtTestApplication<QApplication>("test-menubar"));

}  // namespace
