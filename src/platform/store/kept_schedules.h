#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "log/log_sink.h"
#include "time/calendar.h"
#include "time/time_source.h"

namespace dawnlet {

// Why a copy could not be kept: the path or folder and the system's reason,
// "/home/u/.config/Dawnlet: Permission denied".
struct KeepAsideError {
    std::string reason;
    friend bool operator==(const KeepAsideError&, const KeepAsideError&) = default;
};

// "schedules-unreadable-2026-12-16T20-05-04.json" for that local time: sorts
// by time and holds no colons, which some file managers and file systems
// refuse.
[[nodiscard]] std::string keptSchedulesFileName(Instant now, const Calendar& calendar);

// Keeps `bytes`, a stored schedule list that does not decode, in `folder` (the
// settings file's folder) under keptSchedulesFileName, before anything writes
// over them, so that a typo in a hand edit costs no schedule. The file is
// written to a temporary name, flushed to disk and then moved in place, so it
// is never seen half written; an earlier copy of the same second is never
// replaced: the name then gets "-2", "-3", ... before ".json". A missing
// folder is created (0700); the copy is private (0600). Gives the file's path.
[[nodiscard]] std::variant<std::filesystem::path, KeepAsideError> keepUndecodableSchedules(
    const std::filesystem::path& folder, std::string_view bytes, Instant now, const Calendar& calendar);

// What the settings form calls once before its first write over a list that
// does not decode: keeps the bytes beside the settings file and logs, with
// why the list does not decode,
//   Kept the unreadable schedules in /home/u/.config/Dawnlet/schedules-unreadable-2026-12-16T20-05-04.json.
//   The list is not JSON: ...
// (one line) or, when keeping fails,
//   Can't keep the unreadable schedules, so they are not written over: /home/u/.config/Dawnlet: Permission denied. Schedule 2: ...
// and answers whether the bytes were kept.
// `folder` is usually configFolder(); `log` must outlive the function.
[[nodiscard]] std::function<bool(const std::string& undecodableBytes)> undecodableSchedulesKeeper(
    std::filesystem::path folder, LogSink& log, TimeSource time);

}  // namespace dawnlet
