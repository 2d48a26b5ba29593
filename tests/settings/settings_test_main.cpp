// One QApplication on the offscreen platform for the whole test program,
// with every per-user folder pointed at a temporary one.
#include <QApplication>

#include "support/qt_test_application.h"

// Qt and fontconfig keep caches until exit that LeakSanitizer would report.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new dawnlet::testing::QtTestApplication<QApplication>("test-settings"));

}  // namespace
