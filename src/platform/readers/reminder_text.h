#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// How the reminder's state file (reminder.conf) is read. No Qt: the file is
// ours, but a hand edit, a crash or something else of the user's may have
// left anything there.

namespace dawnlet {

// More than this is no state file of ours (it holds one line of some 40
// bytes); the reader never looks further.
inline constexpr std::size_t kReminderTextCap = 4096;

// The value of `remindedWakeUp` in the file's [General] section (or before
// any section), trimmed of spaces and of one pair of double quotes; the last
// one when the key is repeated. Nothing when no such line is there.
// "[General]\nremindedWakeUp=2026-12-17T06:00:00.000Z\n" gives
// "2026-12-17T06:00:00.000Z"; "[Other]\nremindedWakeUp=x\n" gives nothing.
// Linear in the text's size.
[[nodiscard]] std::optional<std::string_view> remindedWakeUpText(std::string_view text);

}  // namespace dawnlet
