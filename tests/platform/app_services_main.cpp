// A QCoreApplication for the whole test program: the sockets and the signal
// pipe are watched by its event loop.
#include <QCoreApplication>

#include "support/qt_test_application.h"

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new dawnlet::testing::QtTestApplication<QCoreApplication>("test-app-services"));

}  // namespace
