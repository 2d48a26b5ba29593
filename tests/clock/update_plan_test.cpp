#include "clock/update_plan.h"

#include <gtest/gtest.h>

#include "clock/countdown.h"
#include "clock/tick.h"
#include "clock/wake_up.h"
#include "model/stored_schedules.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using namespace std::chrono;
using testing::at;
using testing::utcInstant;
using testing::zone;

constexpr microseconds kJustAfter{1};

ScheduleParameters wakeUpAt(Frequency frequency, TimeOfDay time, CalendarDate date = {2024, 1, 1}) {
    ScheduleParameters s;
    s.id = Uuid::random();
    s.frequency = frequency;
    s.time = time;
    s.date = date;
    return s;
}

StoredSettings window(const char* start, const char* end, const char* showMenu = "always") {
    StoredSettings settings;
    settings.countdownStart = start;
    settings.countdownEnd = end;
    settings.showMenu = showMenu;
    return settings;
}

struct PlanCase {
    const char* what;
    const char* zone;
    StoredSettings settings;
    std::vector<ScheduleParameters> schedules;
    Instant now;
    Instant expected;
    bool followNearest = false;
};

// What a display shows, as far as the plan must care: the tick's text,
// visibility and progress step, and the nearest wake-up's text.
// Asked once a second over many hours, so it works out the two countdowns
// alone, not the whole tick with its plan.
std::string looks(const PlanCase& c, const Calendar& calendar, Instant when) {
    const std::vector<Instant> wakeUps = nextWakeUpInstants(c.schedules, when, calendar);
    const Countdown tick = currentCountdown(c.settings, wakeUps, when);
    std::string text = tick.text + (tick.show ? " shown " : " hidden ") + std::to_string(badgeProgress(tick.progress));
    if (c.followNearest) {
        if (const auto next =
                nextWakeUpCountdown(wakeUps, when, countdownStartText(c.settings), countdownEndText(c.settings))) {
            text += " next " + next->text;
        }
    }
    return text;
}

std::vector<PlanCase> planCases() {
    const Calendar berlin = zone("Europe/Berlin");
    const Calendar saoPaulo = zone("America/Sao_Paulo");
    const auto daily7 = std::vector{wakeUpAt(Frequency::daily, {7, 0})};
    return {
        {"counting: the next whole minute", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 5, 6, 1, 30, 0, 400'000), at(berlin, 2024, 5, 6, 1, 31, 0) + kJustAfter},
        // A 1-hour window moves the progress by a 50th every 72 s: 0.02 is
        // reached at 59:24 left, before the text turns 00:58.
        {"counting: the next progress step", "Europe/Berlin", window("01:00", "00:00"), daily7,
         at(berlin, 2024, 5, 6, 6, 0, 10), at(berlin, 2024, 5, 6, 6, 0, 35) + kJustAfter},
        {"moon: entering the window", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 5, 6, 20, 0), at(berlin, 2024, 5, 6, 22, 59, 59) + kJustAfter},
        {"counting: leaving the window", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 5, 6, 3, 59, 55), at(berlin, 2024, 5, 6, 4, 0, 0) + kJustAfter},
        {"counting to the end: the wake-up passing", "Europe/Berlin", window("08:00", "00:00"), daily7,
         at(berlin, 2024, 5, 6, 6, 59, 30), at(berlin, 2024, 5, 6, 7, 0, 0)},
        {"nothing planned: the next midnight", "Europe/Berlin", window("08:00", "03:00", "counting"), {},
         at(berlin, 2024, 5, 6, 13, 0), at(berlin, 2024, 5, 7, 0, 0)},
        // Clocks skip 02:00-03:00 on 31 March 2024: eight real hours before
        // 07:00 CEST is 22:00 CET, an hour earlier than the wall clocks say.
        {"DST: entering the window the night the clocks skip", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 3, 30, 20, 0), utcInstant(2024, 3, 30, 20, 59, 59) + kJustAfter},
        {"DST: counting across the skipped hour", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 3, 31, 1, 59, 30), utcInstant(2024, 3, 31, 1, 0, 0) + kJustAfter},
        // São Paulo's clocks skipped from midnight to 01:00 on 4 November 2018.
        {"DST: a skipped midnight", "America/Sao_Paulo", window("08:00", "03:00"), {},
         at(saoPaulo, 2018, 11, 3, 22, 0), utcInstant(2018, 11, 4, 3, 0)},
        {"a once schedule years ahead", "Europe/Berlin", window("08:00", "03:00"),
         {wakeUpAt(Frequency::once, {7, 0}, {2045, 7, 1})}, at(berlin, 2045, 6, 30, 20, 0),
         at(berlin, 2045, 6, 30, 22, 59, 59) + kJustAfter},
        {"the nearest wake-up's minutes outside the window", "Europe/Berlin", window("08:00", "03:00"), daily7,
         at(berlin, 2024, 5, 6, 20, 0, 30), at(berlin, 2024, 5, 6, 20, 1, 0) + kJustAfter, true},
        // The nearer of the two is shown: 07:00 (58:20 left) steps to 0.04
        // at 58:12 left, before either text turns.
        {"counting: the nearer of two wake-ups in the window", "Europe/Berlin", window("01:00", "00:00"),
         {wakeUpAt(Frequency::daily, {7, 0}), wakeUpAt(Frequency::daily, {7, 1})}, at(berlin, 2024, 5, 6, 6, 1, 40),
         at(berlin, 2024, 5, 6, 6, 1, 47) + kJustAfter},
    };
}

TEST(UpdatePlan, PlansTheNextChangeOfWhatIsShown) {
    for (const PlanCase& c : planCases()) {
        const Calendar calendar = zone(c.zone);
        EXPECT_EQ(evaluateTick(c.settings, c.schedules, c.now, calendar, c.followNearest).nextChange, c.expected)
            << c.what;
    }
}

// Whatever the plan says, nothing may change before it: every whole second
// up to it (the seconds left change only there) and the last microsecond.
TEST(UpdatePlan, NothingChangesBeforeThePlannedInstant) {
    for (const PlanCase& c : planCases()) {
        const Calendar calendar = zone(c.zone);
        const std::string before = looks(c, calendar, c.now);
        const Instant plan = evaluateTick(c.settings, c.schedules, c.now, calendar, c.followNearest).nextChange;
        ASSERT_GT(plan, c.now) << c.what;
        for (Instant t = c.now; t < plan && t < c.now + hours{30}; t += seconds{1}) {
            ASSERT_EQ(looks(c, calendar, t), before) << c.what << " at +" << (t - c.now).count() << " us";
        }
        EXPECT_EQ(looks(c, calendar, plan - kJustAfter), before) << c.what;
    }
}

}  // namespace
}  // namespace dawnlet
