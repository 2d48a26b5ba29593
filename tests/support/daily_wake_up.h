#pragma once

#include <chrono>

namespace dawnlet::testing {

// The wake-up the tray's tests count down to: daily at 20:00 UTC, seen on
// 16 December 2026; each test sets its clock by how far away it is.
inline constexpr auto kWakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours{20};
// That schedule as the settings store holds it.
inline constexpr const char* kDailyAtEight =
    R"([{"selectedFrequency":"Daily","time":{"hour":20,"minute":0},"isChecked":true}])";

}  // namespace dawnlet::testing
