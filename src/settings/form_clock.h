#pragma once

#include <functional>

#include "time/calendar.h"
#include "time/now.h"

namespace dawnlet {

// Where the form takes the current instant and the user's calendar from:
// the system's in the program, fixed ones in tests.
struct FormClock {
    NowFunction now;
    std::function<Calendar()> calendar;
};

}  // namespace dawnlet
