#pragma once

#include <chrono>
#include <string_view>

#include <gtest/gtest.h>

#include "time/calendar.h"

namespace dawnlet::testing {

// A calendar for a zone the test names; fails the test when the system
// database lacks it.
inline Calendar zone(std::string_view name) {
    auto calendar = Calendar::named(name);
    EXPECT_TRUE(calendar.has_value()) << "zone database lacks " << name;
    return calendar.value_or(Calendar::utc());
}

// The instant that shows the given wall-clock time in `calendar`'s zone
// (resolved as the calendar resolves), plus some microseconds.
inline Instant at(const Calendar& calendar, int year, unsigned month, unsigned day, int hour, int minute,
                  int second = 0, long micros = 0) {
    const CivilDays date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const CivilSeconds wall =
        date + std::chrono::hours{hour} + std::chrono::minutes{minute} + std::chrono::seconds{second};
    return Instant{calendar.resolve(wall).instant} + std::chrono::microseconds{micros};
}

inline Instant utcInstant(int year, unsigned month, unsigned day, int hour, int minute, int second = 0,
                          long micros = 0) {
    return at(Calendar::utc(), year, month, day, hour, minute, second, micros);
}

}  // namespace dawnlet::testing
