#include "clock/wind_down.h"

#include <algorithm>

#include "clock/countdown.h"
#include "clock/wake_up.h"

namespace dawnlet {

std::string_view textValue(WindDownStatus status) {
    switch (status) {
    case WindDownStatus::off: return "off";
    case WindDownStatus::none: return "none";
    case WindDownStatus::waiting: return "waiting";
    case WindDownStatus::due: return "due";
    case WindDownStatus::sent: return "sent";
    case WindDownStatus::missed: return "missed";
    }
    return "off";
}

WindDownCheck checkWindDown(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
                            std::optional<Instant> remindedWakeUp) {
    if (!flagIsOn(settings.windDownReminder)) return {};
    const std::int64_t start = boundSeconds(countdownStartText(settings));
    const std::int64_t end = boundSeconds(countdownEndText(settings));

    // The same choice as the badge's, so that the reminder speaks of the
    // wake-up the user sees counted; else the nearest one.
    std::optional<std::size_t> counted;
    std::optional<std::size_t> nearest;
    const std::vector<std::int64_t> left = secondsUntil(wakeUps, now);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] >= end && left[i] <= start && (!counted || left[i] < left[*counted])) counted = i;
        if (!nearest || left[i] < left[*nearest]) nearest = i;
    }
    const std::optional<std::size_t> subject = counted ? counted : nearest;
    if (!subject) return {.status = WindDownStatus::none, .wakeUp = std::nullopt, .secondsLeft = 0};

    WindDownCheck check{.status = WindDownStatus::missed, .wakeUp = wakeUps[*subject], .secondsLeft = left[*subject]};
    if (remindedWakeUp == check.wakeUp) {
        check.status = WindDownStatus::sent;
    } else if (counted) {
        // Counting began when `start` whole seconds were left, so the whole
        // seconds since then are the difference; both lie in [0, start],
        // which keeps it from overflowing.
        const std::int64_t sinceStart = start - check.secondsLeft;
        check.status = sinceStart < kWindDownGrace.count() ? WindDownStatus::due : WindDownStatus::missed;
    } else if (check.secondsLeft > start) {
        check.status = WindDownStatus::waiting;
    }
    return check;
}

std::optional<Instant> windDownDeadline(const StoredSettings& settings, const std::vector<Instant>& wakeUps,
                                        Instant now, std::optional<Instant> remindedWakeUp) {
    const WindDownCheck check = checkWindDown(settings, wakeUps, now, remindedWakeUp);
    if (check.status != WindDownStatus::due) return std::nullopt;
    // Worked out from `now` rather than from the wake-up, as the bounds may
    // be hand-edited to the ends of 64 bits: the grace's whole seconds still
    // to go, plus the part second the truncated count hides.
    const std::int64_t sinceStart = boundSeconds(countdownStartText(settings)) - check.secondsLeft;
    const auto partSecond = (*check.wakeUp - now) - std::chrono::seconds(check.secondsLeft);
    const Instant deadline = now + partSecond + std::chrono::seconds(kWindDownGrace.count() - 1 - sinceStart) +
                             std::chrono::microseconds(1);
    return std::max(deadline, now + std::chrono::microseconds(1));
}

}  // namespace dawnlet
