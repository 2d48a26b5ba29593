// What reading the settings file costs with 10, 1,000 and 100,000 keys: the
// tray and dawnlet-status read it at launch and at every change to it, and a
// file grown by hand or by another program must cost time in step with its
// size. Each round reads the file whole into a new store, as a launch does.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store/qsettings_store.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;

// The README's example, then `keys - 4` keys of someone else's.
fs::path settingsFile(const fs::path& folder, long keys) {
    const fs::path file = folder / ("Dawnlet-" + std::to_string(keys) + ".conf");
    std::ofstream out(file, std::ios::binary);
    out << "[General]\n"
           "schedules=\"@ByteArray([{\\\"selectedFrequency\\\":\\\"Weekly\\\",\\\"selectedDays\\\":[\\\"Mo\\\",\\\"Tu\\\","
           "\\\"We\\\",\\\"Th\\\",\\\"Fr\\\"],\\\"time\\\":{\\\"hour\\\":6,\\\"minute\\\":45}}])\"\n"
           "countdownStart=08:00\ncountdownEnd=03:00\nshowMenu=always\n";
    for (long i = 4; i < keys; ++i) out << "extra" << i << "=value " << i << '\n';
    return file;
}

void ReadSettingsFile(benchmark::State& state) {
    char pattern[] = "/tmp/dawnlet-bench-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const fs::path file = settingsFile(folder, state.range(0));
    for (auto _ : state) {
        const QSettingsStore store(file);
        benchmark::DoNotOptimize(store.jsonBytes("schedules"));
    }
    state.SetComplexityN(state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(ReadSettingsFile)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace dawnlet

BENCHMARK_MAIN();
