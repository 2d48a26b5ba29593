#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace dawnlet::testing {

// One application object of type App (QCoreApplication, QApplication) for the
// whole test program. Before Qt reads any of them, HOME, the XDG folders and
// TMPDIR point into a temporary folder, so nothing reaches the real home, and
// the platform is the offscreen one (an offscreen variant already chosen,
// such as "offscreen:configfile=...", is kept). Register it once per program:
//   AddGlobalTestEnvironment(new QtTestApplication<QApplication>("test-app"));
template <typename App>
class QtTestApplication final : public ::testing::Environment {
public:
    explicit QtTestApplication(const char* name) : name_(name) {}

    void SetUp() override {
        const QByteArray root = home_.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_STATE_HOME", root + "/state");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_RUNTIME_DIR", root);  // QTemporaryDir makes it 0700, as the rules ask
        qputenv("TMPDIR", root);
        if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
        argv_[0] = name_.data();
        app_ = std::make_unique<App>(argc_, argv_);
        // Tests open and close windows; the last one closing ends nothing.
        if constexpr (requires { App::setQuitOnLastWindowClosed(false); }) App::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    QTemporaryDir home_;
    QByteArray name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<App> app_;
};

}  // namespace dawnlet::testing
