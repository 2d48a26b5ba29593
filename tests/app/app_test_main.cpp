// One QApplication on the offscreen platform for the whole test program,
// with every per-user folder pointed at a temporary one.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Qt and fontconfig keep caches until exit that LeakSanitizer would report;
// the leaks of our own code are caught by the core and platform tests.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray root = home_.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_STATE_HOME", root + "/state");
        qputenv("XDG_RUNTIME_DIR", root);
        qputenv("TMPDIR", root);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    QTemporaryDir home_;
    int argc_ = 1;
    char name_[16] = "test-app";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
