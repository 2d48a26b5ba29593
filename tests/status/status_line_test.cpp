/*
 * Checks how two countdowns, the running one and the one to the next wake-up, become status bar
 * output: plain text, tooltip, CSS class and a JSON line. Views are built straight from countdowns
 * where formatting is tested, and through evaluateTick and evaluateStatus where the reminder state
 * is. The last test compares display keys, which must stay equal while nothing visible changes.
 */
#include "status/status_line.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

TEST(StatusView, CountingIdleAndHidden) {
    // Progress is (28800 - 19859) / 18000 = 0.497, hence 50. The 59 spare seconds are dropped, not
    // rounded up to 05:31.
    StatusView counting{makeCountdown(5 * 3600 + 1800 + 59, 8 * 3600, 3 * 3600), makeCountdown(19859, 0, 0)};
    EXPECT_EQ(counting.plainLine(), "05:30");
    EXPECT_EQ(counting.tooltip(), "05:30 until wake up");
    EXPECT_EQ(counting.cssClass(), "counting");
    EXPECT_EQ(counting.percentage(), 50);

    // Hours don't wrap at a day: 94500 s reads 26:15.
    StatusView idle{Countdown{"", 0, true, 0}, makeCountdown(26 * 3600 + 15 * 60, 8 * 3600, 3 * 3600)};
    EXPECT_EQ(idle.plainLine(), "");
    EXPECT_EQ(idle.tooltip(), "Next wake up in 26:15");
    EXPECT_EQ(idle.cssClass(), "idle");

    StatusView hidden{Countdown{"", 0, false, 0}, std::nullopt};
    EXPECT_EQ(hidden.tooltip(), "No wake up planned");
    EXPECT_EQ(hidden.cssClass(), "hidden");
}

TEST(StatusView, JsonCarriesEveryField) {
    const StatusView view{makeCountdown(4 * 3600 + 30, 8 * 3600, 3 * 3600), makeCountdown(3600, 8 * 3600, 3 * 3600)};
    // Being const, the object can't gain a missing key through operator[], so every key read from
    // it must be in the JSON.
    const auto object = nlohmann::json::parse(view.jsonLine());
    EXPECT_EQ(object["text"], "04:00");
    EXPECT_EQ(object["tooltip"], "04:00 until wake up");
    EXPECT_EQ(object["class"], "counting");
    EXPECT_EQ(object["percentage"], 80);  // 0.799 rounds to the 0.8 step
    EXPECT_EQ(object["seconds"], 4 * 3600 + 30);
    // Unlike the percentage, progress stays unrounded: (28800 - 14430) / 18000 = 0.7983.
    EXPECT_NEAR(object["progress"].get<double>(), (4 * 3600 - 30) / 18000.0, 1e-12);
    EXPECT_EQ(object["show"], true);
    EXPECT_EQ(object["next"], 3600);
    EXPECT_EQ(object["reminder"], "off");

    EXPECT_TRUE(object["skipped"].is_null());

    const Instant friday = std::chrono::sys_days{std::chrono::year{2025} / 12 / 19} + std::chrono::minutes{345};
    const StatusView nothing{Countdown{"", 0, true, 0}, std::nullopt, WindDownStatus::sent, friday};
    EXPECT_TRUE(nlohmann::json::parse(nothing.jsonLine())["next"].is_null());
    EXPECT_EQ(nlohmann::json::parse(nothing.jsonLine())["reminder"], "sent");
    EXPECT_EQ(nlohmann::json::parse(nothing.jsonLine())["skipped"], "2025-12-19T05:45:00Z");
}

// The JSON names the reminder of the wake-up it counts, from the settings
// and the tray's record of what it sent.
TEST(StatusView, ReminderFollowsTheSwitchAndTheRecord) {
    StoredSettings settings;
    const Instant now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{23};
    ScheduleParameters daily;
    daily.frequency = Frequency::daily;
    daily.time = {7, 0};
    const TickView tick = evaluateTick(settings, {daily}, now, Calendar::utc());
    // An assertion that stops the test, because front() below needs a wake-up. 23:00 plus 8 hours
    // is 07:00 the next day.
    ASSERT_EQ(tick.wakeUps, std::vector<Instant>{now + std::chrono::hours{8}});
    EXPECT_EQ(evaluateStatus(settings, tick).reminder, WindDownStatus::off);
    settings.windDownReminder = "true";
    EXPECT_EQ(evaluateStatus(settings, tick).reminder, WindDownStatus::due);
    // The reminder counts as sent when the record holds the instant of the wake-up being counted.
    EXPECT_EQ(evaluateStatus(settings, tick, tick.wakeUps.front()).reminder, WindDownStatus::sent);
}

TEST(StatusView, WatchReprintsOnlyWhenTheBarWouldChange) {
    // 0.501 and 0.509 share a badge step and a minute: nothing new to show.
    const StatusView a{makeCountdown(19800 - 18, 8 * 3600, 3 * 3600), std::nullopt};
    const StatusView b{makeCountdown(19800 - 20, 8 * 3600, 3 * 3600), std::nullopt};
    // With 19782 s and 19780 s left both read 05:29. The JSON's raw seconds differ, so the key
    // must leave them out.
    EXPECT_EQ(a.displayKey(true), b.displayKey(true));
    const StatusView c{makeCountdown(19800 - 120, 8 * 3600, 3 * 3600), std::nullopt};
    // 19680 s left reads 05:28, so both forms change.
    EXPECT_NE(a.displayKey(true), c.displayKey(true));
    EXPECT_NE(a.displayKey(false), c.displayKey(false));
    // The reminder going out shows in the JSON, not in the plain line.
    const StatusView sent{a.tick, std::nullopt, WindDownStatus::sent};
    EXPECT_NE(a.displayKey(true), sent.displayKey(true));
    EXPECT_EQ(a.displayKey(false), sent.displayKey(false));
    // So does a skip, for a script that shows it.
    const StatusView skipping{a.tick, std::nullopt, WindDownStatus::off, Instant{}};
    // Instant{} is the epoch but still fills the optional, so it counts as a skip.
    EXPECT_NE(a.displayKey(true), skipping.displayKey(true));
}

}  // namespace
}  // namespace dawnlet
