// What the settings form costs: building it with 10 and 100 schedules, and
// one weekday click in a list of 100, from the click to the stored list and
// the finished relayout. Goal: the click within one 60 Hz frame (16 ms) in a
// Release build. Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include <QApplication>
#include <QLayout>
#include <benchmark/benchmark.h>

#include <chrono>

#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "platform/settings_store.h"
#include "settings/row_controls.h"
#include "settings/schedule_list.h"
#include "settings/schedule_row.h"
#include "settings/scheduler_view.h"

namespace dawnlet {
namespace {

const Instant kNow = std::chrono::time_point_cast<std::chrono::microseconds>(
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{4});

FormClock fixedClock() {
    return {[] { return kNow; }, [] { return Calendar::utc(); }};
}

std::string weeklySchedules(int count) {
    std::vector<ScheduleParameters> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ScheduleParameters& schedule = list[static_cast<std::size_t>(i)];
        schedule.id = Uuid::random();
        schedule.frequency = Frequency::weekly;
        schedule.weekdays = {Weekday::monday, Weekday::friday};
        schedule.time = {i % 24, (i * 7) % 60};
    }
    return encodeSchedules(list);
}

// Whatever layout work the change left pending, done now.
void finishLayout(QWidget& form) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    form.layout()->activate();
}

void BuildForm(benchmark::State& state) {
    MemorySettingsStore store;
    store.setBytes(keys::schedules.name, weeklySchedules(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        SchedulerView form(store, fixedClock());
        form.show();
        finishLayout(form);
        benchmark::DoNotOptimize(form.height());
    }
}
BENCHMARK(BuildForm)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void WeekdayClickWithHundredSchedules(benchmark::State& state) {
    MemorySettingsStore store;
    store.setBytes(keys::schedules.name, weeklySchedules(100));
    SchedulerView form(store, fixedClock());
    form.show();
    finishLayout(form);
    DayCell* cell = form.list()->rowsInOrder()[50]->row()->weekdayPicker()->cell(Weekday::sunday);
    for (auto _ : state) {
        cell->click();
        finishLayout(form);
    }
    state.counters["rows"] = static_cast<double>(form.list()->rowsInOrder().size());
}
BENCHMARK(WeekdayClickWithHundredSchedules)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dawnlet

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
