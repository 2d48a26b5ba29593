#include "model/stored_schedules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace dawnlet {
namespace {

using nlohmann::json;

// A key that is absent or holds null counts as missing.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Integral floats such as 7.0 are accepted: hand-edited files and other JSON
// writers produce them, and they name a whole number without doubt.
std::optional<std::int64_t> integer(const json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_float()) {
        const double raw = value.get<double>();
        // 2^63 itself is out of range, so the bound is exclusive.
        if (std::isfinite(raw) && raw == std::trunc(raw) && raw >= -9.2233720368547758e18 &&
            raw < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(raw);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    return integer(*value);
}

// The older form's instants: a number of seconds since 2001-01-01 UTC.
std::optional<Instant> legacyInstant(const json& value) {
    if (!value.is_number()) return std::nullopt;
    return instantFromReferenceSeconds(value.get<double>());
}

std::optional<ScheduleParameters> decodeElement(const json& element, Instant now, const Calendar& calendar) {
    if (!element.is_object()) return std::nullopt;
    ScheduleParameters schedule;

    if (const json* id = member(element, "id")) {
        if (!id->is_string()) return std::nullopt;
        const auto parsed = Uuid::parse(id->get_ref<const std::string&>());
        if (!parsed) return std::nullopt;
        schedule.id = *parsed;
    } else {
        schedule.id = Uuid::random();
    }

    if (const json* frequency = member(element, "selectedFrequency")) {
        if (!frequency->is_string()) return std::nullopt;
        const auto parsed = frequencyFromText(frequency->get_ref<const std::string&>());
        if (!parsed) return std::nullopt;
        schedule.frequency = *parsed;
    }

    if (const json* days = member(element, "selectedDays")) {
        if (!days->is_array()) return std::nullopt;
        for (const json& day : *days) {
            if (!day.is_string()) return std::nullopt;
            if (const auto weekday = weekdayFromText(day.get_ref<const std::string&>())) {
                schedule.weekdays.insert(*weekday);
            }
        }
    }

    if (const json* enabled = member(element, "isChecked")) {
        if (!enabled->is_boolean()) return std::nullopt;
        schedule.isEnabled = enabled->get<bool>();
    }

    if (const json* time = member(element, "time")) {
        if (!time->is_object()) return std::nullopt;
        const auto hour = integerMember(*time, "hour");
        const auto minute = integerMember(*time, "minute");
        if (!hour || !minute) return std::nullopt;
        schedule.time = TimeOfDay{*hour, *minute};
    } else if (const json* legacy = member(element, "selectedTime")) {
        const auto instant = legacyInstant(*legacy);
        if (!instant) return std::nullopt;
        schedule.time = timeOfDay(*instant, calendar);
    } else {
        schedule.time = TimeOfDay{8, 0};
    }

    if (const json* date = member(element, "date")) {
        if (!date->is_object()) return std::nullopt;
        const auto year = integerMember(*date, "year");
        const auto month = integerMember(*date, "month");
        const auto day = integerMember(*date, "day");
        if (!year || !month || !day) return std::nullopt;
        schedule.date = CalendarDate{*year, *month, *day};
    } else if (const json* legacy = member(element, "selectedDate")) {
        const auto instant = legacyInstant(*legacy);
        if (!instant) return std::nullopt;
        schedule.date = calendarDate(*instant, calendar);
    } else {
        schedule.date = calendarDate(now, calendar);
    }

    return schedule;
}

}  // namespace

std::vector<ScheduleParameters> decodeSchedules(const std::optional<std::string_view>& data, Instant now,
                                                const Calendar& calendar) {
    if (!data || data->empty()) return {};
    const json parsed = json::parse(data->begin(), data->end(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array()) return {};  // also covers text that is not JSON (discarded)

    std::vector<ScheduleParameters> schedules;
    schedules.reserve(parsed.size());
    for (const json& element : parsed) {
        auto schedule = decodeElement(element, now, calendar);
        if (!schedule) return {};
        schedules.push_back(*schedule);
    }
    return schedules;
}

const std::vector<ScheduleParameters>& ScheduleDecoder::decode(const std::optional<std::string>& data, Instant now,
                                                               const Calendar& calendar) {
    const CivilDays day = calendar.civilDay(now);
    if (!decoded_ || data != data_ || calendar != calendar_ || day != day_) {
        const std::optional<std::string_view> view = data ? std::optional<std::string_view>(*data) : std::nullopt;
        schedules_ = decodeSchedules(view, now, calendar);
        data_ = data;
        calendar_ = calendar;
        day_ = day;
        decoded_ = true;
    }
    return schedules_;
}

std::string encodeSchedules(const std::vector<ScheduleParameters>& schedules) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ScheduleParameters& schedule : schedules) {
        std::vector<std::string_view> days;
        for (Weekday day : kAllWeekdays) {
            if (schedule.weekdays.contains(day)) days.push_back(textValue(day));
        }
        std::sort(days.begin(), days.end());  // byte order, as readers have always seen it

        nlohmann::ordered_json element;
        element["id"] = schedule.id.toString();
        element["selectedFrequency"] = textValue(schedule.frequency);
        element["selectedDays"] = days;
        element["date"] = {{"year", schedule.date.year}, {"month", schedule.date.month}, {"day", schedule.date.day}};
        element["time"] = {{"hour", schedule.time.hour}, {"minute", schedule.time.minute}};
        element["isChecked"] = schedule.isEnabled;
        list.push_back(std::move(element));
    }
    try {
        return list.dump();
    } catch (const nlohmann::json::exception&) {
        return {};  // stored as empty data, which reads back as an empty list
    }
}

}  // namespace dawnlet
