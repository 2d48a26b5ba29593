/*
 * Runs the application delegate and the main menu, launch argument and About panel code against
 * test doubles, so no real tray, log file or quit is involved. The AppDelegateTest fixture builds
 * the services a delegate needs from its own members. A test launches the delegate or calls it
 * directly, lets pending Qt events run with settle(), then reads what reached the log, the
 * counters and the stores. Tests that launch as if at login do so to begin without a settings
 * window, so that a window seen later must come from the step under test. The last test swaps in
 * stores on real files to compare bytes on disk.
 */
#include "app/app_delegate.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "menubar/menu_bar_item.h"
#include "menubar/window_title.h"
#include "platform/session/single_instance.h"
#include "platform/store/qsettings_store.h"
#include "support/fake_status_item.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

// Runs the event queue by hand, as the tests have no running event loop. processEvents() leaves
// deleteLater() requests alone outside a loop, so DeferredDelete events are sent separately. Three
// rounds let events that are posted while handling others, such as a deletion after a close, be
// handled too.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The closures from services() capture the fixture, so a delegate must not outlive it. The tests
// keep theirs as a local of the test body, which is destroyed before the fixture's members.
class AppDelegateTest : public ::testing::Test {
protected:
    // Each call gives a fresh set of services over the same members, so several delegates in one
    // test share one log and one settings store.
    AppServices services() {
        return AppServices{
            .store = store,
            .log = log,
            .launchReport = [] { return std::vector<std::string>{"Dawnlet 0.1.0 (1) at /x", "Open at Login: off"}; },
            .makeMenuBarItem =
                [this] {
                    // The clock is stuck at the epoch, since Instant{} is zero, while the calendar
                    // is the host's real one. Tests should therefore not depend on the text of a
                    // countdown.
                    return std::make_unique<MenuBarItem>(
                        items.factory(), store, log, TimeSource{[] { return Instant{}; }, currentCalendar});
                },
            .showLog = [this](const std::optional<std::string>& status) { shownLogStatus.push_back(status); },
            .quitApplication = [this] { ++quits; },
            .windowState = windowState,
        };
    }

    testing::MemorySettingsStore store;
    // Window frames go to a store of their own, apart from the user's settings in `store`.
    testing::MemorySettingsStore windowState;
    testing::RecordingLog log;
    testing::FakeStatusItemFactory items;
    // One entry per request to show the log, in order. An empty optional means the delegate had no
    // status line to pass on.
    std::vector<std::optional<std::string>> shownLogStatus;
    // Counts quit requests instead of ending the process, so a test can go on after one.
    int quits = 0;
};

// A launch with default options is the user's own launch, the case in which the window opens
// unasked.
TEST_F(AppDelegateTest, AUserLaunchLogsTheReportCreatesTheItemAndOpensTheWindow) {
    AppDelegate delegate(services());
    delegate.applicationDidFinishLaunching({});
    settle();

    ASSERT_FALSE(log.entries.empty());
    // Looks at the first entry rather than the only one, as creating the item and the window may
    // log more after it. The details must be the lines of launchReport, unchanged and in order.
    EXPECT_EQ(log.entries.front().message, "Launched");
    EXPECT_EQ(log.entries.front().details,
              (std::vector<std::string>{"Dawnlet 0.1.0 (1) at /x", "Open at Login: off"}));
    EXPECT_EQ(items.created(), 1);
    ASSERT_NE(delegate.menuBarItem(), nullptr);
    ASSERT_NE(delegate.settingsWindowController().window(), nullptr);
    EXPECT_TRUE(delegate.settingsWindowController().window()->isVisible());
}

// The two options act separately: either one keeps the window closed, but the message depends on
// atLogin alone. With both set the log therefore still says "Launched at login".
TEST_F(AppDelegateTest, ALaunchAtLoginOrWithTheVariableKeepsTheWindowClosed) {
    struct Case {
        LaunchOptions options;
        const char* message;
    };
    for (const Case& c : {Case{{.atLogin = true, .keepWindowClosed = false}, "Launched at login"},
                          Case{{.atLogin = true, .keepWindowClosed = true}, "Launched at login"},
                          Case{{.atLogin = false, .keepWindowClosed = true}, "Launched"}}) {
        // The log belongs to the fixture and outlives each round's delegate. Without clearing it,
        // front() would still be the first round's entry.
        log.entries.clear();
        AppDelegate delegate(services());
        delegate.applicationDidFinishLaunching(c.options);
        settle();
        ASSERT_FALSE(log.entries.empty());
        EXPECT_EQ(log.entries.front().message, c.message);
        // Two details are the two lines services() reports, so the report is logged at a quiet
        // launch as well.
        EXPECT_EQ(log.entries.front().details.size(), 2u);
        EXPECT_NE(delegate.menuBarItem(), nullptr);
        EXPECT_EQ(delegate.settingsWindowController().window(), nullptr) << c.message;
    }
}

// Emits the item's signals directly in place of a user's clicks, which tests the delegate's
// connections and not the menu that normally triggers them.
TEST_F(AppDelegateTest, TheMenuBarItemsRequestsReachTheWindowTheDialogAndQuit) {
    AppDelegate delegate(services());
    delegate.applicationDidFinishLaunching({.atLogin = true, .keepWindowClosed = false});
    MenuBarItem* item = delegate.menuBarItem();
    ASSERT_NE(item, nullptr);

    // The login launch above left no window, so one that exists now was opened by this signal.
    emit item->settingsRequested();
    EXPECT_NE(delegate.settingsWindowController().window(), nullptr);
    emit item->aboutRequested();
    ASSERT_NE(delegate.aboutPanel().dialog(), nullptr);
    EXPECT_TRUE(delegate.aboutPanel().dialog()->isVisible());
    emit item->quitRequested();
    EXPECT_EQ(quits, 1);
}

// Termination may be announced more than once; the second call must add no further "Quit" entry.
TEST_F(AppDelegateTest, QuitIsLoggedOnceWithoutDetails) {
    AppDelegate delegate(services());
    delegate.applicationDidFinishLaunching({.atLogin = true, .keepWindowClosed = false});
    delegate.applicationWillTerminate();
    delegate.applicationWillTerminate();
    EXPECT_EQ(log.count("Quit"), 1);
    EXPECT_TRUE(log.entries.back().details.empty());
}

// Asks once before launch, when there is no menu bar item and so no status, and once after it,
// when the item exists. The first request must still reach showLog, only with an empty status.
TEST_F(AppDelegateTest, ShowLogPassesTheItemsStatusLine) {
    AppDelegate delegate(services());
    delegate.showLog();
    delegate.applicationDidFinishLaunching({.atLogin = true, .keepWindowClosed = false});
    delegate.showLog();
    ASSERT_EQ(shownLogStatus.size(), 2u);
    EXPECT_EQ(shownLogStatus[0], std::nullopt);
    ASSERT_TRUE(shownLogStatus[1].has_value());
    // rfind with start position 0 can match only at the beginning, so this is a prefix check: 0 if
    // the line starts with the text, npos otherwise. The rest of the line may vary.
    EXPECT_EQ(shownLogStatus[1]->rfind("The item DawnletCountdown is ", 0), 0u) << *shownLogStatus[1];
}

// Plays both processes inside one: two instances with the same folder and name, where the first
// claim becomes primary and the second is forwarded to it.
TEST_F(AppDelegateTest, ASecondLaunchBringsTheWindow) {
    QTemporaryDir runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    LocalSocketInstance running(runtime.path(), QStringLiteral("org.dawnlet.Dawnlet"), log);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    AppDelegate delegate(services());
    // Connected before the spy below is attached. Qt calls slots in the order of connection, so
    // the delegate has already handled the request when the spy records it.
    QObject::connect(&running, &SingleInstance::reopenRequested, &delegate,
                     &AppDelegate::applicationShouldHandleReopen);
    delegate.applicationDidFinishLaunching({.atLogin = true, .keepWindowClosed = false});
    ASSERT_EQ(delegate.settingsWindowController().window(), nullptr);

    LocalSocketInstance secondLaunch(runtime.path(), QStringLiteral("org.dawnlet.Dawnlet"), log);
    ASSERT_EQ(secondLaunch.claim(), SingleInstance::Claim::forwarded);
    QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
    // wait() runs the event loop, which the first instance needs to receive the request, and
    // returns as soon as the signal comes or after 10 seconds at the latest.
    ASSERT_TRUE(reopened.wait(10000));
    ASSERT_NE(delegate.settingsWindowController().window(), nullptr);
    EXPECT_TRUE(delegate.settingsWindowController().window()->isVisible());
}

// The marker must match a whole argument, so "--login=yes" does not count, and the first argument
// is skipped as the program name. An empty list must be handled too and means no login.
TEST(LaunchRecognitionTest, OnlyTheMarkerArgumentMeansLogin) {
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList result;
        for (const char* a : list) {
            result << QString::fromUtf8(a);
        }
        return result;
    };
    EXPECT_FALSE(launchedAtLogin(args({"dawnlet"})));
    EXPECT_FALSE(launchedAtLogin(args({"--login"})));  // the program's own name
    EXPECT_FALSE(launchedAtLogin(args({"dawnlet", "--login=yes"})));
    EXPECT_FALSE(launchedAtLogin({}));
    EXPECT_TRUE(launchedAtLogin(args({"dawnlet", "--login"})));

    QProcessEnvironment environment;
    EXPECT_FALSE(windowKeptClosedAtLaunch(environment));
    // The value is empty on purpose: it is the presence of the variable that keeps the window
    // closed, not what it holds.
    environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());
    EXPECT_TRUE(windowKeptClosedAtLaunch(environment));
}

// Notes the calls in one list, so a single comparison shows both which actions ran and that none
// ran twice or out of order.
class RecordingTarget final : public MainMenuTarget {
public:
    void showAbout() override { calls.emplace_back("about"); }
    void showSettings() override { calls.emplace_back("settings"); }
    void showLog() override { calls.emplace_back("log"); }
    void quit() override { calls.emplace_back("quit"); }
    std::vector<std::string> calls;
};

// Compares the whole menu bar with a table, then triggers items by position. A new, removed or
// moved item needs a change in both places.
TEST(MainMenuTest, TitlesShortcutsAndTargets) {
    RecordingTarget target;
    QMainWindow window;
    makeMainMenu(*window.menuBar(), target, window);

    struct Expected {
        const char* menu;
        std::vector<std::pair<QString, QKeySequence>> items;  // empty title: separator
    };
    const QKeySequence none;
    const std::vector<Expected> expected = {
        {"Dawnlet",
         {{QStringLiteral("About Dawnlet"), none},
          {QString(), none},
          {QStringLiteral("Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,"))},
          {QString(), none},
          {QStringLiteral("Hide Dawnlet"), QKeySequence(QStringLiteral("Ctrl+H"))},
          {QString(), none},
          {QStringLiteral("Quit Dawnlet"), QKeySequence(QStringLiteral("Ctrl+Q"))}}},
        {"Edit",
         {{QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z"))},
          {QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
          {QString(), none},
          {QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X"))},
          {QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C"))},
          {QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V"))},
          {QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A"))}}},
        {"Window",
         {{QStringLiteral("Minimize"), QKeySequence(QStringLiteral("Ctrl+M"))},
          {QStringLiteral("Close"), QKeySequence(QStringLiteral("Ctrl+W"))}}},
        {"Help", {{QStringLiteral("Show Log in File Manager"), none}}},
    };

    const QList<QAction*> menus = window.menuBar()->actions();
    // Asserted rather than expected, because the loop below uses the same index for both lists and
    // would run past the end of the shorter one.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QAction* top = menus[static_cast<qsizetype>(m)];
        EXPECT_EQ(top->text(), QString::fromUtf8(expected[m].menu));
        ASSERT_NE(top->menu(), nullptr);
        EXPECT_EQ(top->menu()->title(), top->text());
        const QList<QAction*> items = top->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size())) << expected[m].menu;
        for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
            QAction* item = items[static_cast<qsizetype>(i)];
            const auto& [title, key] = expected[m].items[i];
            // The empty title marks a separator in the table, and a separator's action has no text
            // and no shortcut, so the same three checks serve both kinds of entry.
            EXPECT_EQ(item->isSeparator(), title.isEmpty()) << title.toStdString();
            EXPECT_EQ(item->text(), title);
            EXPECT_EQ(item->shortcut(), key) << title.toStdString();
        }
    }

    // Positions count separators: in the first menu 0 is About, 1 a separator, 2 Settings and 6
    // Quit. Menu 3 is Help, whose only item shows the log.
    menus[0]->menu()->actions()[0]->trigger();
    menus[0]->menu()->actions()[2]->trigger();
    menus[3]->menu()->actions()[0]->trigger();
    menus[0]->menu()->actions()[6]->trigger();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"about", "settings", "log", "quit"}));

    // Shown first, since a window that was never shown is invisible anyway and the check after
    // Hide would prove nothing.
    window.show();
    menus[0]->menu()->actions()[4]->trigger();  // Hide Dawnlet
    EXPECT_FALSE(window.isVisible());
}

// The Edit items get no field passed to them; they have to find the one with the focus when
// triggered.
TEST(MainMenuTest, EditItemsActOnTheFocusedField) {
    RecordingTarget target;
    QMainWindow window;
    auto* field = new QLineEdit(QStringLiteral("wake"), &window);
    window.setCentralWidget(field);
    makeMainMenu(*window.menuBar(), target, window);
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // can be set and checked only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Starts without a selection, so that the one checked below can come only from Select All.
    field->deselect();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QMenu* edit = window.menuBar()->actions()[1]->menu();
    edit->actions()[6]->trigger();  // Select All
    EXPECT_EQ(field->selectedText(), QStringLiteral("wake"));
    // Cut works on the selection Select All has just made, and Undo then brings back the text Cut
    // removed. The three steps depend on this order.
    edit->actions()[3]->trigger();  // Cut
    EXPECT_EQ(field->text(), QString());
    edit->actions()[0]->trigger();  // Undo
    EXPECT_EQ(field->text(), QStringLiteral("wake"));
}

TEST(AboutTest, CreditsFromTheBuildOptions) {
    const AboutCredits credits = aboutCredits("Ann <ann@example.org> & Bo", "https://dawnlet.org/");
    EXPECT_EQ(credits.authorsLine, QStringLiteral("By Ann <ann@example.org> & Bo"));
    // A leading "The" turns to lower case after "By", but only as a whole word: "Theo Example"
    // keeps its capital.
    const struct {
        const char* authors;
        const char* line;
    } lines[] = {{"The Dawnlet developers", "By the Dawnlet developers"}, {"Theo Example", "By Theo Example"}};
    for (const auto& l : lines) {
        EXPECT_EQ(aboutCredits(l.authors, "").authorsLine, QString::fromUtf8(l.line)) << l.authors;
    }
    EXPECT_EQ(credits.linkText, QStringLiteral("dawnlet.org"));
    EXPECT_EQ(credits.productPage, QUrl(QStringLiteral("https://dawnlet.org/")));

    // The link text drops the scheme and the final slash but keeps the path.
    EXPECT_EQ(aboutCredits("A", "https://example.org/apps/dawnlet/").linkText,
              QStringLiteral("example.org/apps/dawnlet"));
    for (const char* insecure : {"http://dawnlet.org", "javascript:alert(1)", "", "file:///etc/passwd", "https://"}) {
        EXPECT_EQ(aboutCredits("A", insecure).productPage, std::nullopt) << insecure;
    }
}

TEST(AboutTest, OneDialogWithNameVersionAndCredits) {
    AboutPanel panel;
    panel.showAboutPanel();
    // A QPointer turns null when its object is deleted, which lets the end of the test see that
    // closing really destroys the dialog.
    QPointer<QDialog> dialog = panel.dialog();
    ASSERT_FALSE(dialog.isNull());
    panel.showAboutPanel();
    EXPECT_EQ(panel.dialog(), dialog.data());

    QStringList texts;
    // Collects labels at any depth, so the test does not depend on the layout. The name must be a
    // label of its own, while version and credits may be part of a longer text.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Dawnlet"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Version 0."))) << all.toStdString();
    EXPECT_TRUE(all.contains(aboutCredits().authorsLine)) << all.toStdString();
    // Wide enough that the desktop's title bar shows "About Dawnlet" whole.
    QApplication::processEvents();
    EXPECT_GE(dialog->width(), titleFittingWidth(dialog->windowTitle(), dialog->font()));

    dialog->close();
    // The dialog is gone only once its deferred deletion has run; after that the panel must not
    // hold on to the old pointer either.
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(panel.dialog(), nullptr);
}

// Opens, moves and closes the window without a launch, with settings and window state in two real
// files. The frame has to land in the state file and leave the settings file alone.
TEST_F(AppDelegateTest, OpeningAndClosingTheWindowLeavesTheSettingsFileAsItWas) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string settingsPath = (folder.path() + "/config/Dawnlet.conf").toStdString();
    const std::string statePath = (folder.path() + "/state/windows.conf").toStdString();
    QDir().mkpath(folder.path() + "/config");
    // The comment line and the hand-made layout would not survive a rewrite from parsed keys, so
    // comparing bytes reveals even a save that changes no value.
    const QByteArray handWritten = "; wake-ups, by hand\n[General]\nshowMenu=counting\nlabel=Fr\xc3\xbch\n";
    {
        // The inner block closes the file at its end, which flushes the text to disk before the
        // store below opens the same path.
        QFile file(QString::fromStdString(settingsPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(handWritten);
    }
    QSettingsStore settings(settingsPath);
    QSettingsStore frameState(statePath);
    AppDelegate delegate(AppServices{
        .store = settings,
        .log = log,
        .launchReport = [] { return std::vector<std::string>{}; },
        .makeMenuBarItem = [] { return std::unique_ptr<MenuBarItem>(); },
        .showLog = [](const std::optional<std::string>&) {},
        .quitApplication = [] {},
        .windowState = frameState,
    });

    delegate.showSettings();
    settle();
    ASSERT_NE(delegate.settingsWindowController().window(), nullptr);
    // Moving the window gives the close that follows a frame to save.
    delegate.settingsWindowController().window()->move(40, 50);
    delegate.settingsWindowController().window()->close();
    settle();

    QFile file(QString::fromStdString(settingsPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), handWritten);
    EXPECT_TRUE(QSettingsStore(statePath).text(kSettingsFrameKey).has_value()) << "the frame is kept in the state file";
}

}  // namespace
}  // namespace dawnlet
