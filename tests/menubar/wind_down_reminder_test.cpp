// The wind-down reminder as the tray drives it: woken by the update planner
// at the countdown's start, once per wake-up, kept across a restart.
#include "menubar/wind_down_reminder.h"

#include <QLocale>
#include <QSignalSpy>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menubar/menu_bar_item.h"
#include "platform/store/reminder_record.h"
#include "support/daily_wake_up.h"
#include "support/fake_notification_service.h"
#include "support/fake_status_item.h"
#include "support/fake_update_scheduler.h"
#include "support/file_size_limit.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

using testing::kWakeUp;
// Its countdown starts at 11:59:59.000001.
constexpr Instant kCountdownStart = kWakeUp - 8h - 1s + 1us;

class WindDownReminderTest : public ::testing::Test {
protected:
    WindDownReminderTest() {
        // Times read as in most of the world, whatever the machine's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        store.setBytes("schedules", R"([{"selectedFrequency":"Daily","time":{"hour":20,"minute":0}}])");
        store.setText("windDownReminder", "true");
    }
    ~WindDownReminderTest() override { QLocale::setDefault(locale_); }

    // The tray and the reminder as main puts them together; a second call
    // is a restart that keeps the state file.
    void start() {
        item.reset();
        reminder = std::make_unique<WindDownReminder>(notifications, state, log);
        auto owned = std::make_unique<testing::FakeUpdateScheduler>();
        scheduler = owned.get();
        item = std::make_unique<MenuBarItem>(
            trays.factory(), store, log, TimeSource{[this] { return now; }, [] { return Calendar::utc(); }}, std::move(owned));
        item->setTickObserver([this](const Tick& tick) {
            reminder->check(tick.settings, tick.view.wakeUps, tick.view.now, tick.calendar);
        });
    }

    // Wakes the tray where it planned to be woken.
    void wakeAsPlanned() {
        now = scheduler->planned.back();
        scheduler->fire();
    }

    [[nodiscard]] int reminderLines() const { return log.countStartingWith("Sent the wind-down reminder: "); }

    QLocale locale_;
    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    testing::TemporaryFolder folder;
    std::filesystem::path stateFile = folder.path() / "reminder.conf";
    ReminderFile state{stateFile};
    testing::FakeNotificationService notifications;
    testing::RecordingLog log;
    Instant now = kWakeUp - 8h - 10min;
    std::unique_ptr<WindDownReminder> reminder;
    testing::FakeUpdateScheduler* scheduler = nullptr;
    std::unique_ptr<MenuBarItem> item;
};

TEST_F(WindDownReminderTest, OneReminderWhenTheCountdownStartsAndNoneAfterARestart) {
    start();
    EXPECT_TRUE(notifications.sent.empty());
    // The planner wakes the tray exactly where the badge first shows 08:00.
    wakeAsPlanned();
    EXPECT_EQ(now, kCountdownStart);
    ASSERT_EQ(notifications.sent.size(), 1U);
    EXPECT_EQ(notifications.sent[0], (DesktopNotification{QStringLiteral("Time to Wind Down"),
                                                           QStringLiteral("Next wake up in 8:00, at 20:00"),
                                                           QStringLiteral("settings"), QStringLiteral("Settings…")}));
    EXPECT_EQ(log.count("Sent the wind-down reminder: Next wake up in 8:00, at 20:00"), 1);
    EXPECT_EQ(state.read().wakeUp, std::optional<Instant>(kWakeUp));

    // The minutes that follow, and a restart two minutes in.
    wakeAsPlanned();
    now = kCountdownStart + 2min;
    start();
    wakeAsPlanned();
    EXPECT_EQ(notifications.sent.size(), 1U);
    EXPECT_EQ(reminderLines(), 1);

    // The next day's countdown reminds again.
    now = kCountdownStart + 24h - 1min;
    scheduler->fire();
    wakeAsPlanned();
    EXPECT_EQ(now, kCountdownStart + 24h);
    EXPECT_EQ(notifications.sent.size(), 2U);
}

TEST_F(WindDownReminderTest, SilentWhenStartedTooLongAgo) {
    // The machine wakes from sleep 15 minutes into the countdown.
    now = kCountdownStart + 15min;
    start();
    wakeAsPlanned();
    EXPECT_TRUE(notifications.sent.empty());
    EXPECT_EQ(state.read().wakeUp, std::nullopt);

    // Switched off: nothing either, even right at the start.
    store.setText("windDownReminder", "false");
    now = kCountdownStart + 24h;
    scheduler->fire();
    EXPECT_TRUE(notifications.sent.empty());
}

TEST_F(WindDownReminderTest, NoNotificationServiceIsLoggedOnceAndTheSwitchStays) {
    notifications.failure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown: no such name");
    now = kCountdownStart;
    start();
    now += 24h;
    scheduler->fire();
    EXPECT_EQ(notifications.sent.size(), 2U);
    EXPECT_EQ(log.count("Can't send the wind-down reminder, no notification service took it: "
                        "org.freedesktop.DBus.Error.ServiceUnknown: no such name"),
              1);
    EXPECT_EQ(reminderLines(), 0);
    EXPECT_EQ(store.text("windDownReminder"), std::optional<std::string>("true"));

    // A service that comes back is used, and a later loss logged again.
    notifications.failure.clear();
    now += 24h;
    scheduler->fire();
    EXPECT_EQ(reminderLines(), 1);
    notifications.failure = QStringLiteral("gone");
    now += 24h;
    scheduler->fire();
    EXPECT_EQ(log.countStartingWith("Can't send the wind-down reminder"), 2);
}

TEST_F(WindDownReminderTest, OnlyWhatWasDeliveredIsRecordedAndAFailureIsTriedAgain) {
    notifications.failure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown: no such name");
    start();
    wakeAsPlanned();
    ASSERT_EQ(notifications.sent.size(), 1U);
    EXPECT_EQ(state.read().wakeUp, std::nullopt);

    // The service shows up a minute later, while the reminder is still due.
    notifications.failure.clear();
    now = kCountdownStart + 1min;
    scheduler->fire();
    EXPECT_EQ(notifications.sent.size(), 2U);
    EXPECT_EQ(reminderLines(), 1);
    EXPECT_EQ(state.read().wakeUp, std::optional<Instant>(kWakeUp));
}

TEST_F(WindDownReminderTest, OneReminderOnItsWayAtATimeAndItsLateAnswerCounts) {
    notifications.answerAtOnce = false;
    start();
    wakeAsPlanned();
    now += 2min;
    scheduler->fire();
    EXPECT_EQ(notifications.sent.size(), 1U);
    EXPECT_EQ(state.read().wakeUp, std::nullopt);

    emit notifications.delivered();
    EXPECT_EQ(reminderLines(), 1);
    EXPECT_EQ(state.read().wakeUp, std::optional<Instant>(kWakeUp));
    QSignalSpy requests(reminder.get(), &WindDownReminder::settingsRequested);
    notifications.choose(QStringLiteral("settings"));
    EXPECT_EQ(requests.count(), 1);

    // One that is never answered holds back no later wake-up's.
    now = kCountdownStart + 24h;
    scheduler->fire();
    now += 24h;
    scheduler->fire();
    EXPECT_EQ(notifications.sent.size(), 3U);
}

// A state file that can't be kept: the reminder goes out once all the same,
// the file is left as it was, and where it could not even be read a restart
// inside the countdown does not send it again.
TEST_F(WindDownReminderTest, AStateFileThatCantBeKeptNeitherRepeatsNorIsWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> prepare;
        bool unread;  // the restart below then finds it no more readable
    };
    const auto write = [](const std::filesystem::path& file, const char* text) { std::ofstream(file) << text; };
    const Case cases[] = {
        {"a link", [](const std::filesystem::path& file) { std::filesystem::create_symlink("elsewhere.conf", file); }, true},
        {"a FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, true},
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }, true},
        {"over its size", [&](const std::filesystem::path& file) { write(file, std::string(5000, '#').c_str()); }, true},
        {"on a full disk", [&](const std::filesystem::path& file) { write(file, "[General]\nremindedWakeUp=2020-01-01T00:00:00.000Z\n"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder caseFolder;
        const std::filesystem::path file = caseFolder.path() / "reminder.conf";
        c.prepare(file);
        const auto kind = std::filesystem::symlink_status(file).type();
        const auto size = kind == std::filesystem::file_type::regular ? std::filesystem::file_size(file) : 0;
        const ReminderFile caseState(file);
        testing::RecordingLog caseLog;
        testing::FakeNotificationService caseNotifications;
        std::optional<testing::FileSizeLimit> fullDisk;
        if (!c.unread) fullDisk.emplace(16);

        now = kCountdownStart;
        auto first = std::make_unique<WindDownReminder>(caseNotifications, caseState, caseLog);
        const Calendar utc = Calendar::utc();
        const StoredSettings settings = readStoredSettings(store);
        const std::vector<Instant> wakeUps{kWakeUp};
        first->check(settings, wakeUps, now - 1min, utc);  // the launch, before the countdown
        first->check(settings, wakeUps, now, utc);
        first->check(settings, wakeUps, now + 1min, utc);
        EXPECT_EQ(caseNotifications.sent.size(), 1U);
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), kind);
        if (kind == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(file), size);
        }
        EXPECT_EQ(caseLog.countStartingWith("Can't "), 1) << ::testing::PrintToString(caseLog.lines());
        if (!c.unread) continue;

        first.reset();
        WindDownReminder restarted(caseNotifications, caseState, caseLog);
        restarted.check(settings, wakeUps, now + 2min, utc);
        EXPECT_EQ(caseNotifications.sent.size(), 1U);
    }
}

TEST_F(WindDownReminderTest, SettingsActionAsksForTheWindow) {
    start();
    QSignalSpy requests(reminder.get(), &WindDownReminder::settingsRequested);
    notifications.choose(QStringLiteral("default"));
    EXPECT_EQ(requests.count(), 0);
    notifications.choose(QStringLiteral("settings"));
    EXPECT_EQ(requests.count(), 1);
}

TEST(WindDownBody, HoursMinutesAndTheUsersClock) {
    const Calendar berlin = *Calendar::named("Europe/Berlin");
    // 06:00 UTC is 07:00 in Berlin in winter.
    const Instant wakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 6h;
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(windDownBody(8 * 3600, wakeUp, berlin), QStringLiteral("Next wake up in 8:00, at 07:00"));
    // Whole minutes, the part minute dropped, hours past nine in full.
    EXPECT_EQ(windDownBody(10 * 3600 + 5 * 60 + 59, wakeUp, berlin), QStringLiteral("Next wake up in 10:05, at 07:00"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_THAT(windDownBody(8 * 3600, wakeUp, berlin).toStdString(),
                ::testing::AllOf(::testing::StartsWith("Next wake up in 8:00, at 7:00"), HasSubstr("AM")));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(windDownBody(8 * 3600, wakeUp, berlin), QStringLiteral("Next wake up in 8:00, at 07:00"));
    // Arabic-Indic digits and a right-to-left time, set apart from the Latin text.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString arabic = windDownBody(8 * 3600, wakeUp, berlin);
    EXPECT_TRUE(arabic.startsWith(QStringLiteral("Next wake up in 8:00, at \u2068"))) << arabic.toStdString();
    EXPECT_TRUE(arabic.endsWith(QChar(0x2069))) << arabic.toStdString();
    EXPECT_TRUE(arabic.contains(QChar(0x0667))) << arabic.toStdString();  // ٧
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace dawnlet
