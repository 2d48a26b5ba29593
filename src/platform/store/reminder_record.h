#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// The reminder's state file as read: the wake-up kept in it (remindedWakeUp
// above), or why the file is there but was not read ("...: not a regular
// file; left alone", "...: Permission denied", "...: more than 4096 bytes,
// no state file of ours"); a missing file reads as no wake-up, no failure.
struct ReminderReading {
    std::optional<Instant> wakeUp;
    std::string failure;
};

// The reminder's state file on its own, read whole up to kReminderTextCap
// bytes and written whole (replaceFileWhole), links refused. A file that was
// not read is never written over: nobody can tell what it holds, and
// writing one line over it would lose that and keep it unreadable all the
// same. Example: ReminderFile("/home/u/.local/state/Dawnlet/reminder.conf").
class ReminderFile {
public:
    explicit ReminderFile(std::filesystem::path file) : file_(std::move(file)) {}

    [[nodiscard]] ReminderReading read() const;
    // Keeps `wakeUp` as the only content. The failure for the log: read()'s
    // own when the file can't be read, else the write's, e.g.
    // "/x/reminder.conf.Ab12Cd: No space left on device".
    [[nodiscard]] std::optional<std::string> record(Instant wakeUp) const;

private:
    std::filesystem::path file_;
};

}  // namespace dawnlet
