#include "clock/update_plan.h"

#include <algorithm>
#include <optional>

#include "clock/countdown.h"
#include "clock/wake_up.h"

namespace dawnlet {
namespace {

using std::chrono::seconds;

// Seconds left are whole seconds with the fraction dropped, so a count takes
// its new value just after a whole second before the wake-up.
constexpr std::chrono::microseconds kJustAfter{1};

std::int64_t secondsLeft(Instant wakeUp, Instant now) {
    return std::chrono::duration_cast<seconds>(wakeUp - now).count();
}

// The first instant at which `value` whole seconds are left until `wakeUp`;
// only asked for 0 <= value < the seconds left now, so it lies ahead.
Instant whenLeft(Instant wakeUp, std::int64_t value) {
    return wakeUp - seconds{value + 1} + kJustAfter;
}

// Where the countdown of one wake-up next looks different: its text or its
// progress step. The text changes with every whole minute, so at most a
// minute's worth of values is tried; at 0 left only passing changes it.
Instant nextLookChange(Instant wakeUp, std::int64_t left, std::int64_t start, std::int64_t end) {
    const Countdown shown = makeCountdown(left, start, end);
    const double step = badgeProgress(shown.progress);
    for (std::int64_t value = left - 1; value >= 0 && value >= left - 60; --value) {
        const Countdown next = makeCountdown(value, start, end);
        if (next.text != shown.text || badgeProgress(next.progress) != step) return whenLeft(wakeUp, value);
    }
    return wakeUp;
}

}  // namespace

Instant nextDisplayChange(const StoredSettings& settings, const std::vector<Instant>& wakeUps, Instant now,
                          const Calendar& calendar, bool followNearest) {
    const std::int64_t start = boundSeconds(countdownStartText(settings));
    const std::int64_t end = boundSeconds(countdownEndText(settings));

    Instant earliest = Instant{calendar.resolve(CivilSeconds{calendar.civilDay(now) + std::chrono::days{1}}).instant};
    if (earliest <= now) earliest = Instant::max();
    const auto consider = [&earliest](Instant candidate) { earliest = std::min(earliest, candidate); };

    std::optional<std::pair<Instant, std::int64_t>> shown;    // nearest inside the window
    std::optional<std::pair<Instant, std::int64_t>> nearest;  // nearest of all
    for (const Instant wakeUp : wakeUps) {
        const std::int64_t left = secondsLeft(wakeUp, now);
        consider(wakeUp);
        if (start >= 0 && start < left) consider(whenLeft(wakeUp, start));
        if (end >= 1 && end - 1 < left) consider(whenLeft(wakeUp, end - 1));
        if (left >= end && left <= start && (!shown || left < shown->second)) shown.emplace(wakeUp, left);
        if (!nearest || left < nearest->second) nearest.emplace(wakeUp, left);
    }
    if (shown) consider(nextLookChange(shown->first, shown->second, start, end));
    if (followNearest && nearest) consider(nextLookChange(nearest->first, nearest->second, start, end));
    return earliest;
}

}  // namespace dawnlet
