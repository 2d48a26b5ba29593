// How often the tray item redraws over a whole countdown, and what one tick
// costs. Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "clock/countdown.h"
#include "menubar/badge.h"
#include "menubar/menu_bar_item.h"
#include "support/fake_status_item.h"
#include "support/memory_settings_store.h"

namespace dawnlet {
namespace {

struct NullLog final : LogSink {
    using LogSink::log;
    void log(std::string_view, const std::vector<std::string>&) override {}
};

constexpr auto kWakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{20};
constexpr const char* kDailyAtEight =
    R"([{"selectedFrequency":"Daily","time":{"hour":20,"minute":0},"isChecked":true}])";

// The default window runs from 8 hours to 3 hours before the wake-up; the
// run starts a little before it and ends a little after, so both switches
// between symbol and badge are in it.
void RedrawsOverAFiveHourCountdown(benchmark::State& state) {
    constexpr std::int64_t kFirst = 8 * 3600 + 120;
    constexpr std::int64_t kLast = 3 * 3600 - 120;
    for (auto _ : state) {
        testing::FakeStatusItemFactory trays;
        testing::MemorySettingsStore store;
        store.setBytes("schedules", kDailyAtEight);
        NullLog log;
        Instant now = kWakeUp - std::chrono::seconds{kFirst};
        MenuBarItem item(trays.factory(), store, log,
                         TimeSource{[&now] { return now; }, [] { return Calendar::utc(); }});

        std::int64_t textChanges = 0;
        std::int64_t stepChanges = 0;
        std::int64_t contentSwitches = 0;
        QString lastLabel = trays.current()->accessibilityLabel;
        double lastStep = -1;
        const int drawnAtStart = trays.imagesSet();
        for (std::int64_t seconds = kFirst - 1; seconds >= kLast; --seconds) {
            now = kWakeUp - std::chrono::seconds{seconds};
            item.update();
            // What the goal allows, worked out independently of the item.
            const bool counting = seconds <= 8 * 3600 && seconds >= 3 * 3600;
            const QString label = trays.current()->accessibilityLabel;
            if (label != lastLabel) {
                if (counting && lastLabel != QStringLiteral("Dawnlet")) {
                    ++textChanges;
                } else {
                    ++contentSwitches;
                }
                lastLabel = label;
            }
            if (counting) {
                const double step = badgeProgress((8.0 * 3600 - static_cast<double>(seconds)) / (5.0 * 3600));
                if (lastStep >= 0 && step != lastStep) {
                    ++stepChanges;
                }
                lastStep = step;
            }
        }
        const auto redraws = trays.imagesSet() - drawnAtStart;
        state.counters["redraws"] = redraws;
        state.counters["text_changes"] = static_cast<double>(textChanges);
        state.counters["progress_steps"] = static_cast<double>(stepChanges);
        state.counters["symbol_badge_switches"] = static_cast<double>(contentSwitches);
        state.counters["goal_max"] = static_cast<double>(textChanges + stepChanges + contentSwitches);
        state.counters["ticks"] = static_cast<double>(kFirst - kLast);
    }
}
BENCHMARK(RedrawsOverAFiveHourCountdown)->Iterations(1)->Unit(benchmark::kMillisecond);

// The common case: nothing to draw, the settings read and the countdown
// worked out anew.
void OneTickWithoutRedraw(benchmark::State& state) {
    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    store.setBytes("schedules", kDailyAtEight);
    NullLog log;
    const Instant now = kWakeUp - std::chrono::seconds{5 * 3600 + 1800};
    MenuBarItem item(trays.factory(), store, log,
                     TimeSource{[&now] { return now; }, [] { return Calendar::utc(); }});
    for (auto _ : state) {
        item.update();
    }
    state.counters["redraws"] = trays.imagesSet() - 1;
}
BENCHMARK(OneTickWithoutRedraw)->Unit(benchmark::kMicrosecond);

// The same, with the user's real calendar looked up every tick as in use.
void OneTickWithHostCalendar(benchmark::State& state) {
    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    store.setBytes("schedules", kDailyAtEight);
    NullLog log;
    MenuBarItem item(trays.factory(), store, log, systemTimeSource());
    for (auto _ : state) {
        item.update();
    }
}
BENCHMARK(OneTickWithHostCalendar)->Unit(benchmark::kMicrosecond);

// The cost of one redraw of the badge.
void BadgeImage(benchmark::State& state) {
    const BadgeEnvironment environment = currentBadgeEnvironment();
    for (auto _ : state) {
        benchmark::DoNotOptimize(badgeImage("05:03", 0.5, false, environment));
    }
}
BENCHMARK(BadgeImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dawnlet

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
