#pragma once

#include <optional>
#include <string_view>

#include "platform/store/settings_store.h"
#include "time/calendar.h"

namespace dawnlet {

// The key, in the reminder's state file (reminderStateFilePath()), of the
// wake-up the last wind-down reminder went out for, as ISO 8601 in UTC:
// remindedWakeUp=2026-12-17T06:00:00.000Z
inline constexpr std::string_view kRemindedWakeUpKey = "remindedWakeUp";

// The wake-up kept under the key; nothing when there is none or its text
// is no date and time with a zone (a hand-edited file).
[[nodiscard]] std::optional<Instant> remindedWakeUp(const SettingsStore& state);
// Keeps `wakeUp` under the key, to the millisecond (wake-ups fall on whole
// seconds).
void recordRemindedWakeUp(SettingsStore& state, Instant wakeUp);

}  // namespace dawnlet
