// What one tray tick costs: a store's worth of settings decoded, every
// schedule searched and the next change planned, from scratch.
#include <benchmark/benchmark.h>

#include "clock/tick.h"
#include "clock/wake_up.h"
#include "model/stored_schedules.h"
#include "time/host_zone.h"

namespace {

using namespace dawnlet;

const Calendar& berlin() {
    static const Calendar calendar = Calendar::named("Europe/Berlin").value_or(Calendar::utc());
    return calendar;
}

const Instant kNow{std::chrono::seconds{1'714'975'200}};  // 2024-05-06 06:00 UTC

ScheduleParameters make(Frequency frequency, TimeOfDay time, WeekdaySet days = {}, CalendarDate date = {2024, 5, 6}) {
    ScheduleParameters schedule;
    schedule.id = Uuid::random();
    schedule.frequency = frequency;
    schedule.time = time;
    schedule.weekdays = days;
    schedule.date = date;
    return schedule;
}

// Ten schedules of every kind, three of them weekly on all seven days.
std::vector<ScheduleParameters> tenSchedules() {
    const WeekdaySet everyDay{Weekday::monday, Weekday::tuesday, Weekday::wednesday, Weekday::thursday,
                              Weekday::friday, Weekday::saturday, Weekday::sunday};
    std::vector<ScheduleParameters> list;
    for (int i = 0; i < 3; ++i) list.push_back(make(Frequency::weekly, {6 + i, 15}, everyDay));
    for (int i = 0; i < 4; ++i) list.push_back(make(Frequency::daily, {5 + i, 30}));
    for (int i = 0; i < 3; ++i) list.push_back(make(Frequency::once, {7, 0}, {}, {2024 + i, 6, 1}));
    return list;
}

StoredSettings settingsFor(const std::vector<ScheduleParameters>& schedules) {
    StoredSettings settings;
    settings.schedules = encodeSchedules(schedules);
    return settings;
}

// The tick as a display works it out, the stored list decoded first.
TickView tickOf(const StoredSettings& settings, const Calendar& calendar) {
    return evaluateTick(settings, decodeSchedules(settings.schedules, kNow, calendar), kNow, calendar);
}

void BM_TickTenSchedules(benchmark::State& state) {
    const StoredSettings settings = settingsFor(tenSchedules());
    for (auto _ : state) benchmark::DoNotOptimize(tickOf(settings, berlin()));
}
BENCHMARK(BM_TickTenSchedules);

void BM_TickHundredSchedules(benchmark::State& state) {
    std::vector<ScheduleParameters> list;
    for (int i = 0; i < 10; ++i) {
        const auto ten = tenSchedules();
        list.insert(list.end(), ten.begin(), ten.end());
    }
    const StoredSettings settings = settingsFor(list);
    for (auto _ : state) benchmark::DoNotOptimize(tickOf(settings, berlin()));
}
BENCHMARK(BM_TickHundredSchedules);

// The tick as the tray runs it, with the host zone looked up anew.
void BM_TickTenSchedulesWithZoneLookup(benchmark::State& state) {
    const StoredSettings settings = settingsFor(tenSchedules());
    for (auto _ : state) benchmark::DoNotOptimize(tickOf(settings, currentCalendar()));
}
BENCHMARK(BM_TickTenSchedulesWithZoneLookup);

void BM_SearchDaily(benchmark::State& state) {
    const std::vector<ScheduleParameters> list{make(Frequency::daily, {7, 0})};
    for (auto _ : state) benchmark::DoNotOptimize(nextWakeUpSeconds(list, kNow, berlin()));
}
BENCHMARK(BM_SearchDaily);

void BM_SearchOnceFiftyYearsAhead(benchmark::State& state) {
    const std::vector<ScheduleParameters> list{make(Frequency::once, {7, 0}, {}, {2074, 5, 6})};
    for (auto _ : state) benchmark::DoNotOptimize(nextWakeUpSeconds(list, kNow, berlin()));
}
BENCHMARK(BM_SearchOnceFiftyYearsAhead);

}  // namespace

BENCHMARK_MAIN();
