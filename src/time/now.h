#pragma once

#include <chrono>
#include <functional>

#include "time/calendar.h"

namespace dawnlet {

// The source of the current instant, passed in so tests can fix the moment.
using NowFunction = std::function<Instant()>;

[[nodiscard]] inline Instant systemNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace dawnlet
