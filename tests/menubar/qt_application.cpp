#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Widgets and images need an application object, made once for the program.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // ctest sets it; this is for running the program by hand.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "test-menubar";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const qtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
