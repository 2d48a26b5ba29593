#include "clock/tick.h"

#include "clock/update_plan.h"
#include "clock/wake_up.h"

namespace dawnlet {

TickView evaluateTick(const StoredSettings& settings, const std::vector<ScheduleParameters>& schedules, Instant now,
                      const Calendar& calendar, bool followNearest) {
    TickView tick;
    tick.now = now;
    tick.wakeUps = nextWakeUpInstants(schedules, now, calendar);
    tick.countdown = currentCountdown(settings, tick.wakeUps, now);
    tick.nearest = nextWakeUpCountdown(tick.wakeUps, now, countdownStartText(settings), countdownEndText(settings));
    tick.nextChange = nextDisplayChange(settings, tick.wakeUps, now, calendar, followNearest);
    return tick;
}

}  // namespace dawnlet
