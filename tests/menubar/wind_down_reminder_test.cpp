// The wind-down reminder as the tray drives it: woken by the update planner
// at the countdown's start, once per wake-up, kept across a restart.
#include "menubar/wind_down_reminder.h"

#include <QLocale>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menubar/menu_bar_item.h"
#include "platform/store/reminder_record.h"
#include "support/daily_wake_up.h"
#include "support/fake_notification_service.h"
#include "support/fake_status_item.h"
#include "support/fake_update_scheduler.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"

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
    testing::MemorySettingsStore state;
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
    EXPECT_EQ(remindedWakeUp(state), std::optional<Instant>(kWakeUp));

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
    EXPECT_EQ(remindedWakeUp(state), std::nullopt);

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
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace dawnlet
