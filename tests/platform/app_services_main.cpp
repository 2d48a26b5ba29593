// A QCoreApplication for the whole test program: the sockets and the signal
// pipe are watched by its event loop.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CoreApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // Nothing here may reach the real home or runtime folder.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        qputenv("TMPDIR", home_.path().toUtf8());
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    QTemporaryDir home_;
    int argc_ = 1;
    char name_[16] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

}  // namespace
