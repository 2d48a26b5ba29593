/*
 * Answers help and version requests, makes sure where it can that only one copy runs, then builds
 * the services and hands them to one AppDelegate. The services live as locals of main and refer to
 * one another, so their order matters: each is declared after those it uses and destroyed before
 * them. Signals from the instance, the reminder, the quit handler and Qt are connected to the
 * delegate before the event loop starts, and the launch itself runs inside that loop.
 */
#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_delegate.h"
#include "build_info.h"
#include "files/whole_file.h"
#include "log/diagnostic_log.h"
#include "log/launch_report.h"
#include "menubar/badge.h"
#include "menubar/menu_bar_item.h"
#include "menubar/wind_down_reminder.h"
#include "platform/desktop/launch_snapshot.h"
#include "platform/desktop/login_item.h"
#include "platform/desktop/show_log.h"
#include "platform/folders/user_folders.h"
#include "platform/notifications/desktop_notifications.h"
#include "platform/scheduling/update_scheduler.h"
#include "platform/session/quit_signals.h"
#include "platform/session/single_instance.h"
#include "platform/store/kept_schedules.h"
#include "platform/store/qsettings_store.h"
#include "platform/store/reminder_record.h"
#include "platform/tray/dbus/status_notifier_item.h"
#include "platform/tray/status_item.h"
#include "settings/open_at_login.h"
#include "settings/scheduler_view.h"
#include "time/host_zone.h"
#include "time/time_source.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: dawnlet [--login]\n"
    "Shows in the system tray how long remains until the next wake-up.\n"
    "Started again while it runs, it brings its settings window back.\n"
    "\n"
    "  --login    stay in the tray without opening the settings window\n"
    "  --help     show this help\n"
    "  --version  show the version\n";

// Answered before Qt starts, so that neither needs a display. The exit
// status, or nothing when the program should run.
std::optional<int> answerInformationRequest(int argc, char* argv[]) {
    // The first request found wins and other arguments are passed over: "--login --help" prints
    // the usage, "--version --help" only the version.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool version = argument == "--version";
        if (!version && argument != "--help" && argument != "-h") continue;
        const std::string text =
            version ? "dawnlet " + std::string(dawnlet::build::kVersion) + "\n" : std::string(kUsage);
        // fputs may only fill a buffer, so a full disk can show up as late as the flush. A failure
        // of either gives status 1.
        return std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0 ? 1 : 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace dawnlet;

    if (const auto status = answerInformationRequest(argc, argv)) return *status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dawnlet"));
    QApplication::setApplicationName(QStringLiteral("Dawnlet"));
    QApplication::setApplicationVersion(QString::fromUtf8(build::kVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(build::kAppId));
    // Closing the settings window leaves the program in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    // The log comes before everything that writes to it, so that it is still there while those
    // objects are destroyed.
    DiagnosticLog log({.file = logFilePath()});
    // Declared outside the block below, so that a claim, once made, is held until main returns.
    std::unique_ptr<SingleInstance> instance;
    if (const auto folder = privateRuntimeFolder()) {
        instance = std::make_unique<LocalSocketInstance>(QFile::decodeName(folder->c_str()), QString::fromUtf8(build::kAppId),
                                                         log);
        // Forwarded and unreachable both end this process with status 0, before it has a store, a
        // tray item or a window. After unavailable the pointer is empty, and the reopen connection
        // further down is left out.
        switch (instance->claim()) {
        case SingleInstance::Claim::primary:
            break;
        case SingleInstance::Claim::forwarded:
        case SingleInstance::Claim::unreachable:
            return 0;
        case SingleInstance::Claim::unavailable:
            // Better two copies than none; the claim logged why.
            instance.reset();
            break;
        }
    } else {
        log.log("Can't make sure only one copy runs: no private runtime folder");
    }

    // The tray's symbol, drawn large, stands for the program in its windows.
    QImage icon = symbolImage(QApplication::palette().color(QPalette::WindowText), 4.0);
    // At ratio 1 each pixel of the image counts as a full one; at ratio 4, an image 64 pixels wide
    // would be taken for one of 16.
    icon.setDevicePixelRatio(1.0);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    const std::unique_ptr<UnixQuitSignals> quitSignals = UnixQuitSignals::install();
    // Copies that a write killed midway left behind hold nothing the files
    // themselves lack.
    for (const auto& file : {settingsFilePath(), windowStateFilePath(), reminderStateFilePath()}) {
        // This runs after the claim, so a launch that was forwarded has already ended and can't
        // remove a copy the running program is still writing. It also comes before the stores
        // below are made. The result is dropped, as leftovers are no reason to stop the launch.
        if (!file.empty()) static_cast<void>(removeUnfinishedCopies(file));
    }
    const auto logLine = [&log](const std::string& line) { log.log(line); };
    // A failed write of the settings is logged and also shown to the user, whose change is at
    // stake; a refused read is only logged. The window state store below only logs both.
    QSettingsStore store(settingsFilePath(),
                         {.links = LinkPolicy::follow,
                          .writeFailed =
                              [&log](const std::string& line) {
                                  log.log(line);
                                  showLoginItemAlert(nullptr, QStringLiteral("Can't Save the Settings"),
                                                     QStringLiteral("The settings file keeps what it held before. "
                                                                    "Your change is saved with the next one once "
                                                                    "there is room again.\n\n") +
                                                         QString::fromStdString(line));
                              },
                          .readRefused = logLine});
    // Nobody links the state files: a link there points at some other file
    // of the user's, which must not be rewritten.
    QSettingsStore windowState(windowStateFilePath(), {.links = LinkPolicy::refuse,
                                                       .writeFailed = logLine,
                                                       .readRefused = logLine,
                                                       .maxBytes = kStateFileMaxBytes});
    XdgAutostartLoginItem loginItem(autostartEntryPath(), std::nullopt, &log);
    // Writes killed half way at earlier runs leave their temporary files.
    loginItem.clearLeftovers();
    FreedesktopNotifications notifications(QDBusConnection::sessionBus(),
                                           {.appName = QStringLiteral("Dawnlet"),
                                            .iconName = QString::fromUtf8(build::kAppId),
                                            .desktopEntry = QString::fromUtf8(build::kAppId)});
    const ReminderFile reminderState(reminderStateFilePath());
    // Outlives the tray item, whose ticks it follows.
    WindDownReminder reminder(notifications, reminderState, log);

    // The functions here capture main's locals by reference, and store, log and windowState are
    // references too. That holds because the delegate, which takes the services over, is declared
    // after all of them and so is destroyed first.
    AppServices services{
        .store = store,
        .log = log,
        .launchReport = [&store, &loginItem] { return launchReport(gatherLaunchSnapshot(store, loginItem)); },
        .makeMenuBarItem =
            [&store, &log, &reminder] {
                std::unique_ptr<UpdateScheduler> scheduler = makeUpdateScheduler(store.fileName());
                // The description is logged before the scheduler moves into the item, since the
                // pointer is null afterwards.
                log.log("Updating the item " + scheduler->description());
                auto item = std::make_unique<MenuBarItem>(desktopStatusItemFactory(), store, log, systemTimeSource(),
                                                          std::move(scheduler));
                // The reminder gets the settings, wake-ups, time and calendar of the item's own
                // tick, so both work from the same moment and the reminder needs no timer here.
                item->setTickObserver([&reminder](const Tick& tick) {
                    reminder.check(tick.settings, tick.view.wakeUps, tick.view.now, tick.calendar);
                });
                return item;
            },
        .showLog =
            [&store, &log, &loginItem](const std::optional<std::string>& statusLine) {
                // The snapshot is gathered anew for each command, so the report shows the settings
                // and the login item as they are now, not as they were at launch.
                showLog(log, gatherLaunchSnapshot(store, loginItem), statusLine, log.file());
            },
        .quitApplication = [] { QCoreApplication::quit(); },
        .makeForm = [&store, &log, &loginItem]() -> std::unique_ptr<QWidget> {
            // A list that does not decode is kept beside the settings before
            // the form first writes over it.
            SchedulerOptions options{.makeLoginControl = openAtLoginControl(loginItem),
                                     .keepUndecodable = undecodableSchedulesKeeper(configFolder(), log, systemTimeSource())};
            return std::make_unique<SchedulerView>(store, systemTimeSource(), std::move(options));
        },
        .windowState = windowState,
    };
    // services is moved from here and must not be used below; its reference members still name
    // main's own objects.
    AppDelegate delegate(std::move(services));

    if (instance) {
        QObject::connect(instance.get(), &SingleInstance::reopenRequested, &delegate,
                         &AppDelegate::applicationShouldHandleReopen);
    }
    QObject::connect(&reminder, &WindDownReminder::settingsRequested, &delegate, &AppDelegate::showSettings);
    // install may give no object, in which case there is nothing to connect. Otherwise a quitting
    // signal takes the same way as a Quit item: AppDelegate::quit, QCoreApplication::quit, then
    // aboutToQuit.
    if (quitSignals) {
        QObject::connect(quitSignals.get(), &QuitSignals::quitRequested, &delegate, &AppDelegate::quit);
    }
    // Qt emits aboutToQuit as the event loop is about to end, so "Quit" is logged while the log
    // and the delegate both still exist.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);

    const LaunchOptions options{
        .atLogin = launchedAtLogin(QCoreApplication::arguments()),
        .keepWindowClosed = windowKeptClosedAtLaunch(QProcessEnvironment::systemEnvironment()),
    };
    // Launch finishes inside the event loop, as the tray needs a running one.
    QTimer::singleShot(0, &delegate, [&delegate, options] { delegate.applicationDidFinishLaunching(options); });
    // Once this returns, the locals go in reverse order: the delegate with its window and tray
    // item first, then the reminder, the stores and the instance, and the log after them.
    return QApplication::exec();
}
