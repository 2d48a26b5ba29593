// One QApplication on the offscreen platform for the whole test program,
// with every per-user folder pointed at a temporary one.
#include <QApplication>

#include "support/qt_test_application.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new dawnlet::testing::QtTestApplication<QApplication>("test-app"));

}  // namespace
