// A schedule list typed by hand as plain text into the settings file: the
// readings of the value and the one handed to the JSON reader must end
// without undefined behaviour, stay within the text they come from, and
// whatever then decodes must survive a round trip through the stored form.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "model/stored_schedules.h"
#include "platform/readers/ini_byte_string.h"
#include "time/calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dawnlet::Calendar calendar = dawnlet::Calendar::utc();
    const dawnlet::Instant now{std::chrono::seconds{1'700'000'000}};
    const std::string_view ini(reinterpret_cast<const char*>(data), size);

    const auto readings = dawnlet::typedTextReadings(ini, "schedules");
    if (readings) {
        // Quotes and escapes only ever shorten a value.
        if (readings->unescaped.size() > ini.size()) std::abort();
        if (ini.find(readings->asTyped) == std::string_view::npos) std::abort();
    }
    const auto reading = dawnlet::jsonValueReading(ini, "schedules", std::nullopt);
    if (reading.has_value() != readings.has_value()) std::abort();
    if (!reading) return 0;
    if (*reading != readings->unescaped && *reading != readings->asTyped) std::abort();

    const auto schedules = dawnlet::decodeSchedules(*reading, now, calendar);
    const auto again = dawnlet::decodeSchedules(dawnlet::encodeSchedules(schedules), now, calendar);
    if (again != schedules) std::abort();
    // The same text stored as a byte string reads as itself.
    const auto stored = dawnlet::jsonValueReading(ini, "schedules", std::string(*reading));
    if (stored != reading) std::abort();
    return 0;
}
