#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/schedule.h"
#include "time/calendar.h"

namespace dawnlet {

// The list as kept under "schedules": a JSON array, one object per schedule,
// in list order. A stored element:
//   {"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","selectedFrequency":"Weekly",
//    "selectedDays":["Fr","Mo"],"date":{"year":2024,"month":5,"day":1},
//    "time":{"hour":6,"minute":45},"isChecked":true}
// The older form kept "selectedTime" and "selectedDate" as seconds since
// 2001-01-01 00:00:00 UTC instead of "time" and "date".
//
// Never fails: absent or empty data, text that is not a JSON array, or any one
// element that does not decode gives the empty list. Missing fields take their
// defaults (a new random id, daily, no days, enabled, 08:00, today); the older
// instants are converted in `calendar`'s zone. `now` and `calendar` are only
// read for those defaults and conversions.
[[nodiscard]] std::vector<ScheduleParameters> decodeSchedules(
    const std::optional<std::string_view>& data, Instant now, const Calendar& calendar);

// Why a stored list does not decode, so that the user can mend it by hand.
struct ScheduleDecodeFailure {
    std::optional<std::size_t> element;  // the failing element, from 0; nothing when the list as a whole fails
    std::string field;                   // the key at fault; empty for the element or list itself
    std::string reason;                  // what is wrong, naming the field and what was found
    // One line for the log:
    //   Schedule 2: "selectedFrequency" must be "Daily", "Weekly" or "Once", found "Monthly"
    //   The list is not JSON: parse error at line 1, column 3: ...
    // short whatever the data: of what the JSON reader last read, only the
    // end is quoted ("last read: '...aaa\xff'"). Bytes are quoted as they
    // were, so the text need not be UTF-8.
    [[nodiscard]] std::string text() const;
    friend bool operator==(const ScheduleDecodeFailure&, const ScheduleDecodeFailure&) = default;
};

// Why `decodeSchedules` of the same arguments gives the empty list for data
// that holds something: the first failure in list order. Nothing when the
// data decodes, is absent or is empty.
[[nodiscard]] std::optional<ScheduleDecodeFailure> scheduleDecodeFailure(
    const std::optional<std::string_view>& data, Instant now, const Calendar& calendar);

// Decodes the stored list again only when something decoding depends on has
// changed: the bytes, the zone (older instants convert in it) or the day
// (a missing date means today). In between it hands back the same list, so
// a schedule stored without an id keeps the one it was given. For callers
// that decode the same settings once a second.
class ScheduleDecoder {
public:
    [[nodiscard]] const std::vector<ScheduleParameters>& decode(const std::optional<std::string>& data, Instant now,
                                                                const Calendar& calendar);
    // Why the data of the last `decode` did not decode; nothing when it did.
    [[nodiscard]] const std::optional<ScheduleDecodeFailure>& failure() const { return failure_; }

private:
    bool decoded_ = false;
    std::optional<std::string> data_;
    Calendar calendar_ = Calendar::utc();
    CivilDays day_{};
    std::vector<ScheduleParameters> schedules_;
    std::optional<ScheduleDecodeFailure> failure_;
};

// Compact JSON with the six current keys; days in ascending byte order
// ("Fr","Mo","Sa","Su","Th","Tu","We"), ids in upper case.
[[nodiscard]] std::string encodeSchedules(const std::vector<ScheduleParameters>& schedules);

}  // namespace dawnlet
