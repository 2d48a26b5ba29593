/*
 * Decodes the stored JSON list of schedules into ScheduleParameters and encodes it back.
 * decodeList parses the text and hands each element to decodeElement, and the first problem found
 * ends the work with a ScheduleDecodeFailure in place of the list. decodeSchedules and
 * scheduleDecodeFailure each run that decoding afresh and return one side of the outcome, while
 * ScheduleDecoder keeps both sides and decodes again only when its inputs change. Elements may
 * carry the older selectedTime and selectedDate numbers, which need the calendar to become a
 * wall-clock time and date; encodeSchedules writes only the newer form.
 */
#include "model/stored_schedules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

namespace dawnlet {
namespace {

using nlohmann::json;

// A key that is absent or holds null counts as missing.
const json* member(const json& object, const char* key) {
    // On a value that is not an object, find gives end(), so the result is a null pointer there
    // too.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Integral floats such as 7.0 are accepted: hand-edited files and other JSON
// writers produce them, and they name a whole number without doubt.
std::optional<std::int64_t> integer(const json& value) {
    // is_number_integer is true for unsigned values as well, and the parser stores 7 as unsigned
    // and -7 as signed. The unsigned case is left to the next branch, which has to check the upper
    // bound before converting.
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
            // The range test above must come first, as converting a double outside the target's
            // range is undefined behaviour. 7.5 fails the trunc comparison and yields nothing.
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

// How a value looks in a failure text: its JSON, cut short when long.
std::string shown(const json& value) {
    constexpr std::size_t kLongest = 60;
    // With the replace handler, invalid UTF-8 inside a string becomes a replacement character; the
    // default handler would throw while the failure text is being built.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kLongest) text = text.substr(0, kLongest - 3) + "...";
    return text;
}

// The JSON reader quotes everything it read of the token it stopped in
// ("...; last read: '<token>'", perhaps followed by "; expected ..."), which
// for an unclosed string is the rest of the file. Only the end of the token
// is kept: the place where reading stopped. The cut falls between characters,
// so that no UTF-8 sequence is split.
std::string shortenedLastRead(std::string why) {
    constexpr std::string_view kLastRead = "; last read: '";
    constexpr std::size_t kLongest = 60;
    const auto start = why.find(kLastRead);
    if (start == std::string::npos) return why;
    const std::size_t from = start + kLastRead.size();
    // Searched from the back, because the quoted token may itself contain this text and the
    // parser's own suffix comes last.
    std::size_t end = why.rfind("'; expected ");
    // Without a suffix the token runs to the end of the message, less its closing quote.
    if (end == std::string::npos || end < from) end = why.size() - (why.ends_with('\'') ? 1 : 0);
    if (end - from > kLongest) {
        // For a token of 100 bytes, keep starts 43 bytes in, so 57 bytes remain behind the dots.
        // The loop then moves forward past UTF-8 continuation bytes, which can only make the kept
        // part shorter.
        std::size_t keep = end - (kLongest - 3);
        while (keep < end && (static_cast<unsigned char>(why[keep]) & 0xC0) == 0x80) ++keep;
        why.replace(from, keep - from, "...");
    }
    // A token holding "'; expected " itself could still leave a long rest.
    constexpr std::size_t kWhole = 240;
    if (why.size() > kWhole) why = why.substr(0, kWhole - 3) + "...";
    return why;
}

// An empty field name means the element as a whole is wrong, and the reason then starts with the
// rule itself. A bad flag reads: "isChecked" must be true or false, found 1.
ScheduleDecodeFailure failure(std::size_t element, std::string_view field, const json& found, std::string_view rule) {
    // Appended piece by piece: GCC 12 warns wrongly about a literal + string&&.
    std::string reason;
    if (!field.empty()) {
        reason += '"';
        reason += field;
        reason += "\" ";
    }
    reason += rule;
    reason += ", found ";
    reason += shown(found);
    return ScheduleDecodeFailure{element, std::string(field), std::move(reason)};
}

using ElementResult = std::variant<ScheduleParameters, ScheduleDecodeFailure>;

// Fields are checked in a fixed order and the first bad one is reported. A missing field gets a
// default, while one that is present but malformed fails the element. Members with other names are
// ignored.
ElementResult decodeElement(const json& element, std::size_t index, Instant now, const Calendar& calendar) {
    if (!element.is_object()) return failure(index, "", element, "must be a JSON object");
    ScheduleParameters schedule;

    if (const json* id = member(element, "id")) {
        const auto parsed = id->is_string() ? Uuid::parse(id->get_ref<const std::string&>()) : std::nullopt;
        if (!parsed) return failure(index, "id", *id, "must be a UUID text such as \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"");
        schedule.id = *parsed;
    } else {
        // Drawn anew at each decode, so an element stored without an id keeps the same one only as
        // long as ScheduleDecoder returns its cached list.
        schedule.id = Uuid::random();
    }

    if (const json* frequency = member(element, "selectedFrequency")) {
        const auto parsed =
            frequency->is_string() ? frequencyFromText(frequency->get_ref<const std::string&>()) : std::nullopt;
        if (!parsed) return failure(index, "selectedFrequency", *frequency, "must be \"Daily\", \"Weekly\" or \"Once\"");
        schedule.frequency = *parsed;
    }

    if (const json* days = member(element, "selectedDays")) {
        constexpr std::string_view kRule = "must be an array of texts such as [\"Mo\",\"Fr\"]";
        if (!days->is_array()) return failure(index, "selectedDays", *days, kRule);
        for (const json& day : *days) {
            if (!day.is_string()) return failure(index, "selectedDays", *days, kRule);
            // An unknown text is skipped, unlike a value that is not a text, which fails the
            // element. Repeats merge in the set: ["Mo","Xx","Mo"] gives Monday alone.
            if (const auto weekday = weekdayFromText(day.get_ref<const std::string&>())) {
                schedule.weekdays.insert(*weekday);
            }
        }
    }

    if (const json* enabled = member(element, "isChecked")) {
        if (!enabled->is_boolean()) return failure(index, "isChecked", *enabled, "must be true or false");
        schedule.isEnabled = enabled->get<bool>();
    }

    // The newer object wins over selectedTime, and a malformed one fails without falling back to
    // it. Only a missing or null "time" lets the older number be read. Hour and minute are not
    // range-checked, so an hour of 25 is kept.
    if (const json* time = member(element, "time")) {
        const auto hour = time->is_object() ? integerMember(*time, "hour") : std::nullopt;
        const auto minute = time->is_object() ? integerMember(*time, "minute") : std::nullopt;
        if (!hour || !minute) {
            return failure(index, "time", *time, "must be an object with whole numbers \"hour\" and \"minute\"");
        }
        schedule.time = TimeOfDay{*hour, *minute};
    } else if (const json* legacy = member(element, "selectedTime")) {
        const auto instant = legacyInstant(*legacy);
        if (!instant) return failure(index, "selectedTime", *legacy, "must be a number");
        // An instant has no time of day of its own, so the result depends on the calendar passed
        // in.
        schedule.time = timeOfDay(*instant, calendar);
    } else {
        schedule.time = TimeOfDay{8, 0};
    }

    if (const json* date = member(element, "date")) {
        const bool object = date->is_object();
        const auto year = object ? integerMember(*date, "year") : std::nullopt;
        const auto month = object ? integerMember(*date, "month") : std::nullopt;
        const auto day = object ? integerMember(*date, "day") : std::nullopt;
        if (!year || !month || !day) {
            return failure(index, "date", *date, "must be an object with whole numbers \"year\", \"month\" and \"day\"");
        }
        schedule.date = CalendarDate{*year, *month, *day};
    } else if (const json* legacy = member(element, "selectedDate")) {
        const auto instant = legacyInstant(*legacy);
        if (!instant) return failure(index, "selectedDate", *legacy, "must be a number");
        schedule.date = calendarDate(*instant, calendar);
    } else {
        // The default date follows now, so the same data can decode differently on another day.
        schedule.date = calendarDate(now, calendar);
    }

    return schedule;
}

using ListResult = std::variant<std::vector<ScheduleParameters>, ScheduleDecodeFailure>;

// Absent data is an empty list, as empty data is.
ListResult decodeList(const std::optional<std::string_view>& stored, Instant now, const Calendar& calendar) {
    const std::string_view data = stored.value_or(std::string_view{});
    // Only zero bytes count as empty; a single blank goes on to the parser and is reported as not
    // JSON.
    if (data.empty()) return std::vector<ScheduleParameters>{};
    // Parsing without exceptions marks bad input as discarded but gives no cause, hence the
    // second, throwing parse below.
    const json parsed = json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        // Parsed once more only on failure, for the position and the cause.
        std::string why = "is not JSON";
        try {
            [[maybe_unused]] const json unused = json::parse(data.begin(), data.end());
        } catch (const json::parse_error& error) {
            why += ": " + std::string(error.what());
            // nlohmann prefixes its own error code, which tells the user nothing.
            if (const auto code = why.find("[json.exception"); code != std::string::npos) {
                // Removes the bracketed code with its "] ", leaving the position and cause that
                // follow it.
                if (const auto close = why.find("] ", code); close != std::string::npos) why.erase(code, close + 2 - code);
            }
        } catch (const json::exception&) {
        }
        return ScheduleDecodeFailure{std::nullopt, "", shortenedLastRead(std::move(why))};
    }
    if (!parsed.is_array()) return ScheduleDecodeFailure{std::nullopt, "", "is not a JSON array, found " + shown(parsed)};

    std::vector<ScheduleParameters> schedules;
    schedules.reserve(parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        auto result = decodeElement(parsed[i], i, now, calendar);
        // One bad element discards the whole list, including the schedules already decoded before
        // it.
        if (auto* problem = std::get_if<ScheduleDecodeFailure>(&result)) return std::move(*problem);
        schedules.push_back(std::get<ScheduleParameters>(std::move(result)));
    }
    return schedules;
}

}  // namespace

// A failure comes back as an empty list, just like absent data; scheduleDecodeFailure tells the
// two apart.
std::vector<ScheduleParameters> decodeSchedules(const std::optional<std::string_view>& data, Instant now,
                                                const Calendar& calendar) {
    auto result = decodeList(data, now, calendar);
    if (auto* schedules = std::get_if<std::vector<ScheduleParameters>>(&result)) return std::move(*schedules);
    return {};
}

std::optional<ScheduleDecodeFailure> scheduleDecodeFailure(const std::optional<std::string_view>& data, Instant now,
                                                           const Calendar& calendar) {
    auto result = decodeList(data, now, calendar);
    if (auto* problem = std::get_if<ScheduleDecodeFailure>(&result)) return std::move(*problem);
    return std::nullopt;
}

std::string ScheduleDecodeFailure::text() const {
    // No element means the list itself was at fault. The index counts from 0 and the text from 1,
    // so element 0 reads "Schedule 1: ...".
    if (!element) return "The list " + reason;
    return "Schedule " + std::to_string(*element + 1) + ": " + reason;
}

// The reference points at the decoder's own list, whose contents a later call may replace; copy it
// to keep it longer.
const std::vector<ScheduleParameters>& ScheduleDecoder::decode(const std::optional<std::string>& data, Instant now,
                                                               const Calendar& calendar) {
    const CivilDays day = calendar.civilDay(now);
    // The day stands in for now: calls within one civil day share a result, and midnight forces a
    // new decode because missing dates default to today. The calendar is compared because older
    // instants are read through it.
    if (!decoded_ || data != data_ || calendar != calendar_ || day != day_) {
        auto result = decodeList(data ? std::optional<std::string_view>(*data) : std::nullopt, now, calendar);
        if (auto* problem = std::get_if<ScheduleDecodeFailure>(&result)) {
            failure_ = std::move(*problem);
            // Cleared so that schedules from earlier, readable data do not live on beside the
            // failure.
            schedules_.clear();
        } else {
            failure_.reset();
            schedules_ = std::get<std::vector<ScheduleParameters>>(std::move(result));
        }
        // Stored after a failure too, so unchanged bad data is not parsed again at each call.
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
        // Monday and Friday are collected as Mo, Fr and written as ["Fr","Mo"]. Reading does not
        // depend on the order, as the days go into a set.
        std::sort(days.begin(), days.end());  // byte order, as readers have always seen it

        // ordered_json writes members in the order they are assigned here, so moving these lines
        // changes the stored text.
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
