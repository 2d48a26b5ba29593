/*
 * Turns launch, reopen, menu and quit events into calls on the services handed in. At launch it
 * logs the report, makes the tray item, connects that item's requests to its own methods and then
 * opens the settings window unless the options keep it closed. quit only asks the application to
 * end; "Quit" is logged later, from applicationWillTerminate.
 */
#include "app/app_delegate.h"

#include <QProcessEnvironment>

#include "log/launch_report.h"
#include "menubar/menu_bar_item.h"

namespace dawnlet {

// The search starts at index 1, so the program's own name doesn't count: "dawnlet --login" gives
// true, a lone "--login" in first place false.
bool launchedAtLogin(const QStringList& arguments) {
    const QString marker = QString::fromUtf8(kLoginLaunchArgument);
    return arguments.size() > 1 && arguments.indexOf(marker, 1) >= 1;
}

bool windowKeptClosedAtLaunch(const QProcessEnvironment& environment) {
    return environment.contains(QString::fromUtf8(kKeepWindowClosedVariable));
}

// services_ is declared before settingsWindow_ and so is ready when the window controller takes
// its parts from it; the parameter has been moved from by then.
AppDelegate::AppDelegate(AppServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      settingsWindow_(services_.windowState, services_.makeForm,
                      [this](QMenuBar& bar, QMainWindow& window) { makeMainMenu(bar, *this, window); }) {}

// The window and the item go before the services they use.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(const LaunchOptions& options) {
    services_.log.log(options.atLogin ? "Launched at login" : "Launched", services_.launchReport());
    menuBarItem_ = services_.makeMenuBarItem();
    if (menuBarItem_) {
        connect(menuBarItem_.get(), &MenuBarItem::aboutRequested, this, &AppDelegate::showAbout);
        connect(menuBarItem_.get(), &MenuBarItem::settingsRequested, this, &AppDelegate::showSettings);
        connect(menuBarItem_.get(), &MenuBarItem::quitRequested, this, &AppDelegate::quit);
    }
    if (options.atLogin || options.keepWindowClosed) {
        return;
    }
    showSettings();
}

void AppDelegate::applicationShouldHandleReopen() {
    showSettings();
}

void AppDelegate::applicationWillTerminate() {
    if (quitLogged_) {
        return;
    }
    quitLogged_ = true;
    services_.log.log("Quit");
}

void AppDelegate::showAbout() {
    about_.showAboutPanel();
}

void AppDelegate::showSettings() {
    settingsWindow_.showSettingsWindow();
}

void AppDelegate::showLog() {
    std::optional<std::string> status;
    // Without an item the status stays empty, which tells showLog to leave that line out.
    if (menuBarItem_) {
        status = menuBarItemStatus(menuBarItem_->autosaveName(), menuBarItem_->isVisible(),
                                   menuBarItem_->positionText(), menuBarItem_->loggedCountdown());
    }
    if (services_.showLog) {
        services_.showLog(status);
    }
}

void AppDelegate::quit() {
    if (services_.quitApplication) {
        services_.quitApplication();
    }
}

}  // namespace dawnlet
