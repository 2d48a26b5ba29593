/*
 * Times four things: an ordinary log entry, an entry that makes the log cut its file back, the
 * building of a launch report, and the gathering of the snapshot such a report is built from. The
 * two log benchmarks write real files, each in a new folder under the system's temporary directory
 * that is removed once the loop ends. The report benchmark works from a snapshot filled in by
 * hand, so gathering and reporting are measured apart.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "log/diagnostic_log.h"
#include "log/launch_report.h"
#include "platform/desktop/launch_snapshot.h"
#include "support/fake_login_item.h"
#include "support/memory_settings_store.h"
#include "support/recording_system_log.h"

namespace {

namespace fs = std::filesystem;
using namespace dawnlet;

fs::path temporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "dawnlet-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so afterwards pattern holds the name of the folder
    // it created; it needs a writable buffer, hence data() on a non-const string.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// One ordinary entry, the file growing and being cut back as in a long run.
void BM_LogEntry(benchmark::State& state) {
    const fs::path folder = temporaryFolder();
    DiagnosticLog log({.file = folder / "Dawnlet" / "Dawnlet.log",
                       .time = systemTimeSource(),
                       .systemLog = std::make_shared<dawnlet::testing::RecordingSystemLog>()});
    for (auto _ : state) log.log("Show Menu Item: Always, counting down, 05:03 to wake up");
    fs::remove_all(folder);
}
BENCHMARK(BM_LogEntry);

// The rare entry that finds the file past the threshold and cuts it back.
void BM_CutBackEntry(benchmark::State& state) {
    const fs::path folder = temporaryFolder();
    const fs::path file = folder / "Dawnlet.log";
    const std::string line = "2024-02-01 23:04:05.678 +01:00 Show Menu Item: Always, counting down\n";
    // Whole lines are added until the size first exceeds the threshold; at 69 bytes a line, the
    // text ends 1 to 69 bytes past it.
    std::string big;
    while (big.size() <= kLogTrimThreshold) big += line;
    DiagnosticLog log({.file = file, .time = {systemNow, Calendar::utc},
                       .systemLog = std::make_shared<dawnlet::testing::RecordingSystemLog>()});
    for (auto _ : state) {
        // Refilling stays outside the timing, and is needed every round because the entry before
        // has cut the file back.
        state.PauseTiming();
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before the log writes to it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << big;
        state.ResumeTiming();
        log.log("Quit");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_CutBackEntry)->Unit(benchmark::kMicrosecond);

void BM_LaunchReport(benchmark::State& state) {
    LaunchSnapshot snapshot;
    snapshot.version = "0.1.0 (12)";
    snapshot.executablePath = "/usr/bin/dawnlet";
    snapshot.systemName = "Debian GNU/Linux 12 (bookworm)";
    snapshot.zoneName = "Europe/Berlin";
    snapshot.screens = {{"eDP-1", 0, 1920, 1200}, {"HDMI-1", 1920, 2560, 1440}};
    for (int i = 0; i < 10; ++i) snapshot.schedules.push_back(ScheduleParameters{});
    snapshot.storedEntries = {{"NSStatusItem Preferred Position DawnletCountdown", "812"}, {"schedules", "[]"}};
    for (auto _ : state) benchmark::DoNotOptimize(launchReport(snapshot));
}
BENCHMARK(BM_LaunchReport);

// What a launch pays for the report's view of the system (no screens here).
void BM_GatherLaunchSnapshot(benchmark::State& state) {
    dawnlet::testing::MemorySettingsStore store;
    dawnlet::testing::FakeLoginItemService loginItem;
    for (auto _ : state) benchmark::DoNotOptimize(gatherLaunchSnapshot(store, loginItem));
}
BENCHMARK(BM_GatherLaunchSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
