/*
 * Tests the switch that turns the login item on and off, and the message box shown when that
 * fails. A click asks the service for a change, then the switch shows what the service reports,
 * not what was clicked; an error goes to a presenter, which most tests replace with a recorder.
 * The same reading is repeated when the application becomes active. One test runs the real
 * autostart file code in a temporary folder, and the last one opens the real message box.
 */
#include "settings/open_at_login.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "menubar/window_title.h"
#include "settings/toggle_switch.h"
#include "support/fake_login_item.h"
#include "support/qt_test_application.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;

// Runs during static initialisation, so the environment is registered before the first test
// starts; widgets cannot be made without a QApplication. GoogleTest owns the object from here on,
// and the variable is there only to hold the call, hence maybe_unused.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new dawnlet::testing::QtTestApplication<QApplication>("test-open-at-login"));

struct Alert {
    QWidget* parent;
    QString title;
    QString message;
};

// The presenter holds a pointer to this object, so the object has to stay where it is for as long
// as a click can still raise an alert.
class RecordedAlerts {
public:
    [[nodiscard]] LoginAlertPresenter presenter() {
        return [this](QWidget* parent, const QString& title, const QString& message) {
            alerts.push_back({parent, title, message});
        };
    }
    std::vector<Alert> alerts;
};

// Takes every request and changes nothing, as a login item service does when
// the system still waits for the user's approval.
class AcceptingButUnchanged final : public LoginItemService {
public:
    [[nodiscard]] bool isEnabled() const override { return false; }
    // No error means the request was taken, so the switch has nothing but isEnabled() to tell it
    // that the status stayed off.
    [[nodiscard]] std::optional<LoginItemError> setEnabled(bool) override { return std::nullopt; }
};

// Emits the signal by hand, so no window has to gain or lose focus. The state QApplication itself
// reports does not change, and listeners see only the argument.
void becomeActive(Qt::ApplicationState state) { emit qApp->applicationStateChanged(state); }

TEST(OpenAtLogin, ANewSwitchShowsTheStatusAndCarriesTheRowsName) {
    for (const bool enabled : {false, true}) {
        testing::FakeLoginItemService service(enabled);
        QWidget form;
        RecordedAlerts recorded;
        // The first call gives a factory, the second calls it with the parent, which is how the
        // form makes the control.
        QWidget* control = openAtLoginControl(service, recorded.presenter())(&form);
        auto* toggle = qobject_cast<ToggleSwitch*>(control);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->parentWidget(), &form);
        EXPECT_EQ(toggle->isChecked(), enabled);
        EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Open at Login"));
        EXPECT_TRUE(recorded.alerts.empty());
    }
}

TEST(OpenAtLogin, FlippingTheSwitchShowsWhatTheServiceReportsAfterwards) {
    testing::FakeLoginItemService service(false);
    QWidget form;
    RecordedAlerts recorded;
    ToggleSwitch* toggle = makeOpenAtLoginSwitch(&form, service, recorded.presenter());

    // The click flips the button first; the service is asked after that and its status is shown.
    toggle->click();
    EXPECT_TRUE(service.isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    // One change per click: setting the switch to the reported status must not count as another
    // request.
    EXPECT_EQ(service.changes(), 2);

    AcceptingButUnchanged waiting;
    ToggleSwitch* unchanged = makeOpenAtLoginSwitch(&form, waiting, recorded.presenter());
    unchanged->click();
    // The click had turned it on, and the status read afterwards turned it off again.
    EXPECT_FALSE(unchanged->isChecked());
    EXPECT_TRUE(recorded.alerts.empty());
}

TEST(OpenAtLogin, AFailureShowsTheAlertWithTheMessageAndTheStatusReadAfter) {
    testing::FakeLoginItemService service(true);
    service.failWith("No space left on device");
    QWidget form;
    RecordedAlerts recorded;
    ToggleSwitch* toggle = makeOpenAtLoginSwitch(&form, service, recorded.presenter());

    // The click turns the switch off, the service refuses, and reading the status, still on, turns
    // the switch back on.
    toggle->click();
    ASSERT_EQ(recorded.alerts.size(), 1U);
    EXPECT_EQ(recorded.alerts[0].parent, toggle);
    EXPECT_EQ(recorded.alerts[0].title, QStringLiteral("Open at Login"));
    EXPECT_EQ(recorded.alerts[0].message, QStringLiteral("No space left on device"));
    EXPECT_TRUE(toggle->isChecked());
}

TEST(OpenAtLogin, BecomingActiveReadsTheStatusAgain) {
    testing::FakeLoginItemService service(false);
    // Held by pointer so that the form can be destroyed halfway, while the service and the
    // recorder live on.
    auto form = std::make_unique<QWidget>();
    RecordedAlerts recorded;
    ToggleSwitch* toggle = makeOpenAtLoginSwitch(form.get(), service, recorded.presenter());

    service.setStatus(true);
    // The status is on by now, so a switch that is still off shows that going inactive does not
    // update it.
    becomeActive(Qt::ApplicationInactive);
    EXPECT_FALSE(toggle->isChecked());
    becomeActive(Qt::ApplicationActive);
    EXPECT_TRUE(toggle->isChecked());
    service.setStatus(false);
    becomeActive(Qt::ApplicationActive);
    EXPECT_FALSE(toggle->isChecked());

    // The form's end ends the watching.
    form.reset();
    // The form deleted the switch with it. An unchanged count of reads shows that no handler ran
    // after that.
    const int reads = service.reads();
    becomeActive(Qt::ApplicationActive);
    EXPECT_EQ(service.reads(), reads);
}

TEST(OpenAtLogin, AnAutostartFolderThatCannotBeWrittenGivesTheSystemsMessage) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path config = root.path().toStdString();
    // On Linux this link leads to the running test binary, a program path that surely exists.
    const fs::path program = fs::read_symlink("/proc/self/exe");

    struct Case {
        const char* name;
        const char* message;  // after the path
        bool needsModes;
    };
    // The two cases fail at different places. In the first the folder is there but no file can be
    // made in it, so the message names the desktop file; in the second the folder's own path is
    // taken by a plain file, so the message names that path.
    for (const Case& c : {Case{"readonly", "/org.dawnlet.Dawnlet.desktop: Permission denied", true},
                          Case{"blocked", ": Not a directory", false}}) {
        SCOPED_TRACE(c.name);
        if (c.needsModes && ::geteuid() == 0) continue;  // file modes do not bind root
        const fs::path autostart = config / c.name / "autostart";
        if (c.needsModes) {
            fs::create_directories(autostart);
            // Reading and entering stay allowed, so it is the making of the file that fails.
            fs::permissions(autostart, fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            // Makes only the parent, because the next line puts a file where the folder should be.
            fs::create_directories(autostart.parent_path());
            std::ofstream(autostart).put('\n');
        }
        XdgAutostartLoginItem service(autostart / "org.dawnlet.Dawnlet.desktop", program);
        QWidget form;
        RecordedAlerts recorded;
        ToggleSwitch* toggle = makeOpenAtLoginSwitch(&form, service, recorded.presenter());

        toggle->click();
        ASSERT_EQ(recorded.alerts.size(), 1U);
        EXPECT_EQ(recorded.alerts[0].title, QStringLiteral("Open at Login"));
        // The system's words, and the place they are about.
        EXPECT_TRUE(recorded.alerts[0].message.endsWith(QString::fromStdString(autostart.string() + c.message)))
            << recorded.alerts[0].message.toStdString();
        EXPECT_FALSE(toggle->isChecked());
        // Deleting a folder's entries needs write permission on it, so the owner gets it back
        // before the temporary folder is removed.
        if (c.needsModes) fs::permissions(autostart, fs::perms::owner_all);
    }
}

TEST(OpenAtLogin, TheProgramsAlertHasTheTitleTheMessageAndOneOkButton) {
    QWidget window;
    window.show();
    auto* inside = new QWidget(&window);
    // The call has to return with the box still open, since the checks below look at it while it
    // is showing.
    showLoginItemAlert(inside, QStringLiteral("Open at Login"), QStringLiteral("Read-only file system"));

    const auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    // Becomes null when the box is deleted, where a plain pointer would dangle.
    QPointer<QMessageBox> box = boxes.front();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Open at Login"));
    EXPECT_EQ(box->text(), QStringLiteral("Read-only file system"));
    // Room for the title in the desktop's title bar, however short the text.
    EXPECT_GE(box->width(), titleFittingWidth(box->windowTitle(), box->font()));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));

    box->buttons().front()->click();
    // Deferred deletions wait for an event loop and none is running here, so they are delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

}  // namespace
}  // namespace dawnlet
