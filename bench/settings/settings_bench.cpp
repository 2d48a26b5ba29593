// What the settings form costs: building it with 10 and 100 schedules;
// opening the settings window of a running program, from the request
// (Settings… chosen) to its first painted frame, goal 100 ms with 100
// schedules and 200 ms at any length, with the memory that opening takes
// (goal: at most 60 MB more, at any length), and the same up to the point
// where the window has nothing left to do (the form may go on building
// after its first frame); and one weekday click in a
// list of 100, from the click to the stored list and the finished
// relayout, goal one 60 Hz frame (16 ms); all in a Release build. Run with QT_QPA_PLATFORM=offscreen (set here when
// unset), or under an X server with QT_QPA_PLATFORM=xcb for the figure a
// desktop sees.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "app/settings_window.h"
#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "platform/store/settings_store.h"
#include "settings/row_controls.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"
#include "settings/scheduler_view.h"
#include "support/memory_settings_store.h"

namespace dawnlet {
namespace {

const Instant kNow = std::chrono::time_point_cast<std::chrono::microseconds>(
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{4});

TimeSource fixedClock() {
    return fixedTimeSource(kNow, Calendar::utc());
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
    testing::MemorySettingsStore store;
    store.setBytes(keys::schedules.name, weeklySchedules(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        SchedulerView form(store, fixedClock());
        form.show();
        // Every row built, as a list with a row per schedule would hold them.
        benchmark::DoNotOptimize(form.list()->rowsInOrder().size());
        finishLayout(form);
        benchmark::DoNotOptimize(form.height());
    }
}
BENCHMARK(BuildForm)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Notes the first paint of the form it watches.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
double statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1));
    }
    return -1;
}

// Starts the peak anew at what is resident now; false where the kernel
// does not allow it.
bool resetPeakResident() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.close();
    return static_cast<bool>(clearRefs);
}

// Until the window has drawn its first frame, or until it has done all it
// had to do after that as well (nothing left to run between events).
enum class OpenUntil { firstFrame, settled };

void openSettingsWindow(benchmark::State& state, OpenUntil until) {
    testing::MemorySettingsStore store;
    // The warm-up window is a short list's: at 10,000 schedules a second
    // long opening would only double the run.
    store.setBytes(keys::schedules.name, weeklySchedules(10));
    testing::MemorySettingsStore windowState;
    SettingsWindowController controller(
        windowState, [&store]() -> std::unique_ptr<QWidget> { return std::make_unique<SchedulerView>(store, fixedClock()); });
    PaintWatch watch;
    QObject::connect(&controller, &SettingsWindowController::windowCreated, &controller, [&controller, &watch] {
        controller.window()->findChild<SchedulerView*>()->installEventFilter(&watch);
    });
    const auto closeWindow = [&controller] {
        controller.window()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    // A running program has drawn a window before: fonts and style are loaded.
    controller.showSettingsWindow();
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    closeWindow();
    store.setBytes(keys::schedules.name, weeklySchedules(static_cast<int>(state.range(0))));
    // Memory the window holds at its first frame and at most while opening,
    // over what was resident before; the largest of the iterations, as
    // later ones reuse what the allocator kept of earlier ones. Freed
    // memory is handed back first, so that an earlier, longer list's
    // leftovers do not hide this one's cost.
    double heldKb = 0;
    double peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = statusKilobytes("VmRSS");
        const bool peakKnown = resetPeakResident();
        state.ResumeTiming();
        watch.painted = false;
        controller.showSettingsWindow();
        while (!watch.painted) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (until == OpenUntil::settled) {
            while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
            }
        }
        state.PauseTiming();
        heldKb = std::max(heldKb, statusKilobytes("VmRSS") - before);
        if (peakKnown) peakKb = std::max(peakKb, statusKilobytes("VmHWM") - before);
        closeWindow();
        state.ResumeTiming();
    }
    state.counters["held_MB"] = heldKb / 1024;
    state.counters["peak_MB"] = peakKb / 1024;
}

void OpenSettingsWindow(benchmark::State& state) {
    openSettingsWindow(state, OpenUntil::firstFrame);
}
BENCHMARK(OpenSettingsWindow)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void OpenSettingsWindowUntilSettled(benchmark::State& state) {
    openSettingsWindow(state, OpenUntil::settled);
}
BENCHMARK(OpenSettingsWindowUntilSettled)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void WeekdayClickWithHundredSchedules(benchmark::State& state) {
    testing::MemorySettingsStore store;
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

// A drag in a list of 15 held near the bottom edge: one auto-scroll tick,
// which scrolls and lays the rows out again, one relayout alone (the
// pointer moving), and a whole frame with painting. Goal: a frame well
// inside 1/60 s.
struct DragFixture {
    DragFixture() : form(store, fixedClock()) {
        store.setBytes(keys::schedules.name, weeklySchedules(15));
        form.show();
        finishLayout(form);
        list = form.list();
        first = list->rowsInOrder().front()->id();
    }
    testing::MemorySettingsStore store;
    SchedulerView form;
    ScheduleListBox* list = nullptr;
    Uuid first;
};

void AutoScrollTickWithFifteenSchedules(benchmark::State& state) {
    DragFixture fixture;
    QScrollBar* bar = fixture.list->scrollArea()->verticalScrollBar();
    fixture.list->dragGesture().dragChanged(fixture.first, 430);
    for (auto _ : state) {
        if (bar->value() == bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            fixture.list->dragGesture().dragEnded();
            fixture.list->dragGesture().dragChanged(fixture.first, 430);
            state.ResumeTiming();
        }
        fixture.list->dragGesture().autoScrollTick();
        finishLayout(fixture.form);
    }
    fixture.list->dragGesture().dragEnded();
}
BENCHMARK(AutoScrollTickWithFifteenSchedules)->Unit(benchmark::kMicrosecond);

void DragRelayoutWithFifteenSchedules(benchmark::State& state) {
    DragFixture fixture;
    double translation = 3;
    for (auto _ : state) {
        fixture.list->dragGesture().dragChanged(fixture.first, translation);
        finishLayout(fixture.form);
        translation = translation > 300 ? 3 : translation + 7;
    }
    fixture.list->dragGesture().dragEnded();
}
BENCHMARK(DragRelayoutWithFifteenSchedules)->Unit(benchmark::kMicrosecond);

// A whole frame of the drag: the auto-scroll tick, the relayout and the
// list box drawn again (into an image, as a compositor would get it).
void DragFrameWithFifteenSchedules(benchmark::State& state) {
    DragFixture fixture;
    QScrollBar* bar = fixture.list->scrollArea()->verticalScrollBar();
    fixture.list->dragGesture().dragChanged(fixture.first, 430);
    for (auto _ : state) {
        if (bar->value() == bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            fixture.list->dragGesture().dragEnded();
            fixture.list->dragGesture().dragChanged(fixture.first, 430);
            state.ResumeTiming();
        }
        fixture.list->dragGesture().autoScrollTick();
        finishLayout(fixture.form);
        benchmark::DoNotOptimize(fixture.list->grab());
    }
    fixture.list->dragGesture().dragEnded();
}
BENCHMARK(DragFrameWithFifteenSchedules)->Unit(benchmark::kMicrosecond);

// A frame of scrolling through a list of 10,000: a step of 42 pixels (a
// row built, one dropped) or of the box's height (a screenful of each),
// drawn as a compositor would get it. Goal: well inside 1/60 s.
void ScrollFrameWithTenThousandSchedules(benchmark::State& state) {
    testing::MemorySettingsStore store;
    store.setBytes(keys::schedules.name, weeklySchedules(10000));
    SchedulerView form(store, fixedClock());
    form.show();
    finishLayout(form);
    QScrollBar* bar = form.list()->scrollArea()->verticalScrollBar();
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        // The rows dropped go between events, as they do on screen.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        finishLayout(form);
        benchmark::DoNotOptimize(form.list()->grab());
    }
    state.counters["rows"] = static_cast<double>(form.list()->builtRows());
}
BENCHMARK(ScrollFrameWithTenThousandSchedules)->Arg(42)->Arg(462)->Unit(benchmark::kMicrosecond);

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
