#pragma once

#include <cstdint>

#include "model/schedule.h"
#include "model/uuid.h"

namespace dawnlet::testing {

// A switched-on schedule that rings every day at hour:minute.
inline ScheduleParameters dailyAt(std::int64_t hour, std::int64_t minute) {
    ScheduleParameters s;
    s.id = Uuid::random();
    s.frequency = Frequency::daily;
    s.time = {hour, minute};
    return s;
}

}  // namespace dawnlet::testing
