#include "settings/list_model.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace dawnlet {
namespace {

constexpr std::size_t kFewestVisibleRows = 3;
constexpr std::size_t kMostVisibleRows = 10;

}  // namespace

int visibleRows(std::size_t scheduleCount) {
    return static_cast<int>(std::clamp(scheduleCount, kFewestVisibleRows, kMostVisibleRows));
}

int listBoxHeight(std::size_t scheduleCount) {
    return (visibleRows(scheduleCount) + 1) * kRowPitch;
}

bool listScrolls(std::size_t scheduleCount) {
    return scheduleCount > kMostVisibleRows;
}

ScheduleParameters withFrequency(ScheduleParameters schedule, Frequency frequency, Instant now,
                                 const Calendar& calendar) {
    if (frequency == Frequency::once && schedule.frequency != Frequency::once) {
        schedule.date = nextOccurrenceDate(schedule.time, now, calendar);
    }
    schedule.frequency = frequency;
    return schedule;
}

std::optional<std::size_t> indexOf(const std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    const auto found = std::find_if(schedules.begin(), schedules.end(),
                                    [&id](const ScheduleParameters& schedule) { return schedule.id == id; });
    if (found == schedules.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - schedules.begin());
}

std::optional<std::size_t> duplicateInList(std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    const auto index = indexOf(schedules, id);
    if (!index) {
        return std::nullopt;
    }
    const ScheduleParameters copy = duplicateSchedule(schedules[*index]);
    schedules.insert(schedules.begin() + static_cast<std::ptrdiff_t>(*index + 1), copy);
    return *index + 1;
}

bool removeFromList(std::vector<ScheduleParameters>& schedules, const Uuid& id) {
    return std::erase_if(schedules, [&id](const ScheduleParameters& schedule) { return schedule.id == id; }) > 0;
}

bool moveInList(std::vector<ScheduleParameters>& schedules, const Uuid& id, int direction) {
    const auto index = indexOf(schedules, id);
    if (!index) {
        return false;
    }
    const auto target = static_cast<std::ptrdiff_t>(*index) + direction;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(schedules.size())) {
        return false;
    }
    std::swap(schedules[*index], schedules[static_cast<std::size_t>(target)]);
    return true;
}

bool isUnreadableList(const std::optional<std::string>& bytes, const std::vector<ScheduleParameters>& decoded) {
    if (!bytes || bytes->empty() || !decoded.empty()) {
        return false;
    }
    const nlohmann::json parsed = nlohmann::json::parse(*bytes, nullptr, false);
    return !(parsed.is_array() && parsed.empty());
}

}  // namespace dawnlet
