#pragma once

#include <functional>

#include "time/calendar.h"
#include "time/host_zone.h"
#include "time/now.h"

namespace dawnlet {

// The user's calendar at the moment of asking; asked anew each time, so that
// a change of the host's zone shows at the next look.
using CalendarFunction = std::function<Calendar()>;

// Where whatever works with the wall clock takes "now" and "the user's
// calendar" from: the system's clock and the host's zone in the programs,
// fixed or stepped ones in tests. Both are asked at every use, never kept.
// A small value, passed by copy; both functions must be set.
struct TimeSource {
    NowFunction now;
    CalendarFunction calendar;
};

// The system's clock and the host's current zone (currentCalendar).
[[nodiscard]] inline TimeSource systemTimeSource() {
    return {systemNow, [] { return currentCalendar(); }};
}

// Always the same instant in the same zone, for tests and renderings.
[[nodiscard]] inline TimeSource fixedTimeSource(Instant now, Calendar calendar) {
    return {[now] { return now; }, [calendar] { return calendar; }};
}

}  // namespace dawnlet
