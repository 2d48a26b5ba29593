// Stored schedule data comes from a file the user may edit by hand: whatever
// it holds, decoding must end without a crash, and what it decodes must
// survive a round trip through the stored form unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "clock/wake_up.h"
#include "model/stored_schedules.h"
#include "time/calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dawnlet::Calendar calendar =
        dawnlet::Calendar::named("Europe/Berlin").value_or(dawnlet::Calendar::utc());
    const dawnlet::Instant now{std::chrono::seconds{1'700'000'000}};
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto schedules = dawnlet::decodeSchedules(text, now, calendar);
    // The explanation of a failure must agree with the decoding: a list that
    // decodes to something has none, and without one an empty result means
    // no data or an empty array. The JSON reader ends the text at a NUL byte,
    // so only what comes before one is looked at ("[]\0{...}" is an empty list).
    const auto failure = dawnlet::scheduleDecodeFailure(text, now, calendar);
    const std::string_view read = text.substr(0, text.find('\0'));
    if (failure && !schedules.empty()) std::abort();
    if (!failure && schedules.empty() && read.find_first_of("{\"0123456789") != std::string_view::npos) std::abort();
    const auto again = dawnlet::decodeSchedules(dawnlet::encodeSchedules(schedules), now, calendar);
    if (again != schedules) std::abort();
    // Hand-edited values out of range must not hang or crash the clock either.
    (void)dawnlet::nextWakeUpSeconds(schedules, now, calendar);
    return 0;
}
