#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clock/countdown.h"
#include "clock/tick.h"
#include "clock/wind_down.h"

namespace dawnlet {

// What a panel shows for one evaluation.
struct StatusView {
    Countdown tick;                  // the tray's countdown of this moment
    std::optional<Countdown> next;   // the nearest wake-up, window or not
    WindDownStatus reminder = WindDownStatus::off;  // the wind-down reminder
    std::optional<Instant> skipped = std::nullopt;  // the wake-up passed over (TickView::skipped)

    [[nodiscard]] bool counting() const { return !tick.text.empty(); }
    // "05:30 until wake up", "Next wake up in 26:15", "No wake up planned".
    [[nodiscard]] std::string tooltip() const;
    // "counting", "idle" (shown, nothing counted) or "hidden".
    [[nodiscard]] std::string cssClass() const;
    // badgeProgress as a whole percentage, 0 ... 100.
    [[nodiscard]] int percentage() const;

    // The line for plain output: the countdown text or nothing.
    [[nodiscard]] std::string plainLine() const;
    // One JSON object that a bar's custom module reads as it is, e.g.
    // {"text":"05:30","tooltip":"05:30 until wake up","class":"counting",
    //  "percentage":50,"seconds":19800,"progress":0.5,"show":true,"next":19800,
    //  "reminder":"sent","skipped":null}; "skipped" holds the skipped
    // wake-up as UTC text while one is: "2025-12-19T05:45:00Z".
    [[nodiscard]] std::string jsonLine() const;

    // What a bar displays; --watch prints again only when this changes.
    [[nodiscard]] std::string displayKey(bool json) const;
};

// What a panel shows for a tick (evaluateTick) of these settings: its
// countdown, its nearest wake-up, the wind-down reminder's state and the
// skipped wake-up;
// `remindedWakeUp` is the wake-up the last wind-down reminder went out for,
// as the tray keeps it.
[[nodiscard]] StatusView evaluateStatus(const StoredSettings& settings, const TickView& tick,
                                        std::optional<Instant> remindedWakeUp = std::nullopt);

}  // namespace dawnlet
