#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/about_panel.h"
#include "app/main_menu.h"
#include "app/settings_window.h"
#include "log/log_sink.h"
#include "platform/desktop/login_item.h"
#include "platform/store/settings_store.h"

class QProcessEnvironment;

namespace dawnlet {

class MenuBarItem;

// The argument our autostart entry passes ("Exec=dawnlet --login"); any
// launch without it is a user launch.
inline constexpr std::string_view kLoginLaunchArgument = kAutostartLaunchArgument;
// Set in the environment, whatever its value, it keeps the settings window
// closed at launch, as a launch at login does (automated runs use it).
inline constexpr std::string_view kKeepWindowClosedVariable = "XCTestConfigurationFilePath";

// Whether `arguments` (as QCoreApplication::arguments(), the program first)
// mark a launch by the autostart entry.
[[nodiscard]] bool launchedAtLogin(const QStringList& arguments);
[[nodiscard]] bool windowKeptClosedAtLaunch(const QProcessEnvironment& environment);

struct LaunchOptions {
    bool atLogin = false;
    bool keepWindowClosed = false;
};

// What the delegate works with; main passes the real services, tests fakes.
struct AppServices {
    SettingsStore& store;
    LogSink& log;
    // The launch report's lines, gathered at the moment of the call.
    std::function<std::vector<std::string>()> launchReport;
    // Creates the one menu-bar item (which logs its own creation).
    std::function<std::unique_ptr<MenuBarItem>()> makeMenuBarItem;
    // The Help menu's command: logs the report with `statusLine` (nothing
    // when there is no menu-bar item) and shows the log file.
    std::function<void(const std::optional<std::string>& statusLine)> showLog;
    // Ends the event loop; QCoreApplication::quit in the program.
    std::function<void()> quitApplication;
    // The settings form; empty for the placeholder of the right width.
    SettingsWindowController::FormFactory makeForm = {};
    // Where the settings window keeps its frame between runs: a state file of
    // ours, never the settings file the user edits.
    SettingsStore& windowState;
};

// The application's delegate, one for the whole run.
//
// `applicationDidFinishLaunching` logs "Launched" or "Launched at login" with
// the launch report, creates the menu-bar item and, on a user launch without
// kKeepWindowClosedVariable, opens the settings window. Reopen requests (a
// second launch) open the settings window. Every way of quitting ends in
// `applicationWillTerminate`, which logs "Quit" once.
class AppDelegate final : public QObject, public MainMenuTarget {
    Q_OBJECT
public:
    explicit AppDelegate(AppServices services, QObject* parent = nullptr);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching(const LaunchOptions& options);
    void applicationShouldHandleReopen();
    void applicationWillTerminate();

    void showAbout() override;
    void showSettings() override;
    void showLog() override;
    // The Quit items and the quitting signals: ends the run through
    // `quitApplication`, and so through `applicationWillTerminate`.
    void quit() override;

    [[nodiscard]] MenuBarItem* menuBarItem() const { return menuBarItem_.get(); }
    [[nodiscard]] SettingsWindowController& settingsWindowController() { return settingsWindow_; }
    [[nodiscard]] AboutPanel& aboutPanel() { return about_; }

private:
    AppServices services_;
    SettingsWindowController settingsWindow_;
    AboutPanel about_;
    std::unique_ptr<MenuBarItem> menuBarItem_;
    bool quitLogged_ = false;
};

}  // namespace dawnlet
