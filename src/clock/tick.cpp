#include "clock/tick.h"

#include <algorithm>

#include "clock/update_plan.h"
#include "clock/wake_up.h"

namespace dawnlet {

TickView evaluateTick(const StoredSettings& settings, const std::vector<ScheduleParameters>& schedules, Instant now,
                      const Calendar& calendar, bool followNearest) {
    TickView tick;
    tick.now = now;
    tick.wakeUps = nextWakeUpInstants(schedules, now, calendar);
    // A skip counts only while some schedule still rings at that instant;
    // the search is made again past it only then, so a tick without a skip
    // costs what it did.
    if (const auto stored = settings.skippedWakeUp ? parseUtcText(*settings.skippedWakeUp) : std::nullopt;
        stored && std::find(tick.wakeUps.begin(), tick.wakeUps.end(), *stored) != tick.wakeUps.end()) {
        tick.skipped = stored;
        tick.wakeUps = nextWakeUpInstants(schedules, now, calendar, stored);
    }
    tick.countdown = currentCountdown(settings, tick.wakeUps, now);
    tick.nearest = nextWakeUpCountdown(tick.wakeUps, now, countdownStartText(settings), countdownEndText(settings));
    tick.nextChange = nextDisplayChange(settings, tick.wakeUps, now, calendar, followNearest);
    // Once it passes the skip no longer holds, and the menu says so.
    if (tick.skipped) tick.nextChange = std::min(tick.nextChange, *tick.skipped);
    return tick;
}

std::optional<Instant> skipTarget(const TickView& tick) {
    if (tick.skipped) return tick.skipped;
    if (tick.wakeUps.empty()) return std::nullopt;
    return *std::min_element(tick.wakeUps.begin(), tick.wakeUps.end());
}

bool skipIsStale(const StoredSettings& settings, const TickView& tick) {
    return settings.skippedWakeUp.has_value() && !tick.skipped;
}

}  // namespace dawnlet
