/*
 * Checks how the stored JSON list becomes schedules and goes back to text, and what is reported
 * when it can't be read. Decoding depends on the text, the current instant and the calendar, since
 * a missing date becomes today and the older form is converted in the zone in force. An unreadable
 * list comes back empty, just like one with no schedules, so the failure is the only way to tell
 * them apart. The tests at the end cover the decoder that keeps its last result until the bytes,
 * the zone or the day change.
 */
#include "model/stored_schedules.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "model/settings_keys.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::at;
using testing::zone;

// In upper case, as ids are written; a test below parses the same id in lower case and looks for
// this form.
constexpr const char* kId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

class StoredSchedulesTest : public ::testing::Test {
protected:
    Calendar utc = Calendar::utc();
    // Uses utc in its initializer, so it has to stay declared after it.
    Instant now = at(utc, 2024, 5, 1, 12, 0);

    // Fixes the instant and the calendar, so a missing date always decodes as 1 May 2024.
    std::vector<ScheduleParameters> decode(std::string_view text) const {
        return decodeSchedules(text, now, utc);
    }
};

TEST_F(StoredSchedulesTest, EmptyFormsGiveTheEmptyList) {
    EXPECT_TRUE(decodeSchedules(std::nullopt, now, utc).empty());
    EXPECT_TRUE(decode("").empty());
    EXPECT_TRUE(decode("[]").empty());
}

// A null value counts as a missing one: the second list's "isChecked" still gives an enabled
// schedule.
TEST_F(StoredSchedulesTest, MissingFieldsTakeTheirDefaults) {
    const auto first = decode(R"([{"time":{"hour":6,"minute":45}}])");
    const auto second = decode(R"([{"time":{"hour":6,"minute":45},"isChecked":null}])");
    ASSERT_EQ(first.size(), 1U);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(first[0].frequency, Frequency::daily);
    EXPECT_TRUE(first[0].weekdays.empty());
    EXPECT_EQ(first[0].time, (TimeOfDay{6, 45}));
    EXPECT_EQ(first[0].date, (CalendarDate{2024, 5, 1}));
    EXPECT_TRUE(first[0].isEnabled);
    EXPECT_TRUE(second[0].isEnabled);
    EXPECT_NE(first[0].id, second[0].id);  // a new random id at every decoding

    const auto bare = decode("[{}]");
    ASSERT_EQ(bare.size(), 1U);
    EXPECT_EQ(bare[0].time, (TimeOfDay{8, 0}));
}

// The bad element stands between two good ones, so an empty result shows that neither the one
// before nor the one after is kept.
TEST_F(StoredSchedulesTest, OneBadElementLosesTheWholeListAndIsNamedAsTheCause) {
    const std::string good = std::string(R"({"id":")") + kId + R"(","time":{"hour":7,"minute":0}})";
    // Each value breaks one rule: a wrong type, an unknown text, an incomplete object, a fraction
    // or a number out of range. 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit
    // hour. The bare 7 is no object, so there is no field to name and the field stays empty.
    const struct {
        const char* element;
        const char* field;  // the key the failure names
    } badElements[] = {
        {R"({"selectedFrequency":"Monthly"})", "selectedFrequency"},
        {R"({"selectedFrequency":"daily"})", "selectedFrequency"},
        {R"({"id":"not-a-uuid"})", "id"},
        {R"({"id":42})", "id"},
        {R"({"selectedDays":"Mo"})", "selectedDays"},
        {R"({"selectedDays":["Mo",3]})", "selectedDays"},
        {R"({"isChecked":"yes"})", "isChecked"},
        {R"({"isChecked":1})", "isChecked"},
        {R"({"time":{"hour":7}})", "time"},
        {R"({"time":{"hour":"7","minute":0}})", "time"},
        {R"({"time":{"hour":7.5,"minute":0}})", "time"},
        {R"({"time":{"hour":18446744073709551615,"minute":0}})", "time"},
        {R"({"time":[7,0]})", "time"},
        {R"({"date":{"year":2024,"month":5}})", "date"},
        {R"({"selectedTime":"06:30"})", "selectedTime"},
        {R"({"selectedDate":true})", "selectedDate"},
        {R"({"selectedTime":1e300})", "selectedTime"},
        {R"(7)", ""},
    };
    const std::string list = "[" + good + "]";
    // The good element has to decode by itself, or the empty lists below would prove nothing.
    ASSERT_EQ(decode(list).size(), 1U);
    EXPECT_EQ(scheduleDecodeFailure(list, now, utc), std::nullopt);
    for (const auto& bad : badElements) {
        const std::string text = "[" + good + "," + bad.element + "," + good + "]";
        EXPECT_TRUE(decode(text).empty()) << bad.element;
        const auto failure = scheduleDecodeFailure(text, now, utc);
        ASSERT_TRUE(failure.has_value()) << bad.element;
        EXPECT_EQ(failure->element, std::optional<std::size_t>(1)) << bad.element;
        EXPECT_EQ(failure->field, bad.field) << bad.element;
        // The element index counts from 0 but the text counts from 1, so index 1 reads as
        // "Schedule 2".
        EXPECT_TRUE(failure->text().starts_with("Schedule 2: ")) << failure->text();
    }
    // Here the list itself is at fault, so no element is named. "{}", "null" and a quoted "[]" are
    // valid JSON but not arrays, "[{}]]" has a bracket too many, and the lone byte 0xFC is not
    // valid UTF-8.
    for (const char* notAList : {"{}", "null", "\"[]\"", "[", "not json", "[{}]]", "[\"Fr\xfch\"]"}) {
        EXPECT_TRUE(decode(notAList).empty()) << notAList;
        const auto failure = scheduleDecodeFailure(notAList, now, utc);
        ASSERT_TRUE(failure.has_value()) << notAList;
        EXPECT_EQ(failure->element, std::nullopt) << notAList;
        EXPECT_TRUE(failure->text().starts_with("The list is not ")) << failure->text();
    }
    // Absent and empty data mean that nothing was saved yet, which is no failure.
    for (const std::optional<std::string_view> nothing : {std::optional<std::string_view>(), std::optional<std::string_view>("")}) {
        EXPECT_EQ(scheduleDecodeFailure(nothing, now, utc), std::nullopt);
    }
}

TEST_F(StoredSchedulesTest, AFailureShowsWhatWasFound) {
    const auto failure = scheduleDecodeFailure(R"([{"time":{"hour":6,"minute":45}},{"selectedFrequency":"Monthly"}])", now, utc);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text(), R"(Schedule 2: "selectedFrequency" must be "Daily", "Weekly" or "Once", found "Monthly")");
    const auto syntax = scheduleDecodeFailure("[{\"time\":{\"hour\":6,}}]", now, utc);
    ASSERT_TRUE(syntax.has_value());
    // Column 20, counted from 1, is the brace right after the trailing comma, where a key was
    // expected.
    EXPECT_NE(syntax->text().find("column 20"), std::string::npos) << syntax->text();
    // The JSON library starts its messages with an exception tag, which must not reach the reader
    // of the log.
    EXPECT_EQ(syntax->text().find("json.exception"), std::string::npos) << syntax->text();
}

// The message may quote only the tail of what was read, whatever the size of the list. The first
// text ends inside its string; the others hold 0xFF and 0xFE, bytes that never occur in UTF-8, so
// reading stops right there.
TEST_F(StoredSchedulesTest, AHugeUnreadableListGivesAShortFailureThatEndsWhereReadingStopped) {
    const std::string huge(100'000, 'a');
    const struct {
        std::string list;
        std::string_view ends;  // the last bytes read, where the reader gave up
    } cases[] = {
        {"[\"" + huge, "aaa"},
        {"[\"" + huge + "\xff\"]", "aaa\xff"},
        {"[{\"" + huge + "\xfe\":1}]", "aaa\xfe"},
    };
    for (const auto& c : cases) {
        const auto failure = scheduleDecodeFailure(c.list, now, utc);
        ASSERT_TRUE(failure.has_value());
        const std::string text = failure->text();
        EXPECT_LT(text.size(), 300U) << text;
        EXPECT_TRUE(text.starts_with("The list is not JSON: parse error at line 1, column ")) << text;
        const auto lastRead = text.find("; last read: '...");
        ASSERT_NE(lastRead, std::string::npos) << text;
        // The search starts at the quoted tail and includes the closing quote mark, so the bytes
        // must be the last ones shown.
        EXPECT_NE(text.find(std::string(c.ends) + "'", lastRead), std::string::npos) << text;
    }
}

// An unknown text is dropped and the schedule kept, whereas an entry of another type, such as 3,
// fails the whole list.
TEST_F(StoredSchedulesTest, DaysSkipUnknownTextsAndRepeats) {
    const auto list = decode(R"([{"selectedDays":["Mo","Monday","Mo"]}])");
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].weekdays, (WeekdaySet{Weekday::monday}));
}

// 7.0 and 2.0 have no fraction and are taken as whole numbers; 7.5 is refused above.
TEST_F(StoredSchedulesTest, IntegralFloatsAreWholeNumbers) {
    const auto list = decode(R"([{"time":{"hour":7.0,"minute":30},"date":{"year":2025,"month":1,"day":2.0}}])");
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].time, (TimeOfDay{7, 30}));
    EXPECT_EQ(list[0].date, (CalendarDate{2025, 1, 2}));
}

TEST_F(StoredSchedulesTest, OlderFormConvertsInTheZoneInForce) {
    // 2001-01-01 06:30:00 UTC is 23400 seconds after the reference instant.
    const char* stored = R"([{"selectedTime":23400,"selectedDate":23400.75}])";
    const auto inUtc = decodeSchedules(stored, now, utc);
    const auto inBerlin = decodeSchedules(stored, now, zone("Europe/Berlin"));
    const auto inHonolulu = decodeSchedules(stored, now, zone("Pacific/Honolulu"));
    ASSERT_EQ(inUtc.size(), 1U);
    ASSERT_EQ(inBerlin.size(), 1U);
    ASSERT_EQ(inHonolulu.size(), 1U);
    // The same 23400 seconds give 06:30 in UTC and 07:30 in Berlin, one hour ahead in January.
    EXPECT_EQ(inUtc[0].time, (TimeOfDay{6, 30}));
    EXPECT_EQ(inBerlin[0].time, (TimeOfDay{7, 30}));
    EXPECT_EQ(inUtc[0].date, (CalendarDate{2001, 1, 1}));
    // Honolulu is ten hours behind, so 06:30 UTC is 20:30 of the day before, which here is also
    // the year before.
    EXPECT_EQ(inHonolulu[0].date, (CalendarDate{2000, 12, 31}));
}

// The older keys aren't even checked when the current ones are present: "broken" would fail the
// list if it stood alone.
TEST_F(StoredSchedulesTest, CurrentKeysWinOverTheOlderOnes) {
    const auto list = decode(R"([{"time":{"hour":5,"minute":10},"selectedTime":"broken",
                                  "date":{"year":2030,"month":2,"day":3},"selectedDate":0}])");
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].time, (TimeOfDay{5, 10}));
    EXPECT_EQ(list[0].date, (CalendarDate{2030, 2, 3}));
}

TEST_F(StoredSchedulesTest, EncodesTheCurrentFormOnly) {
    const auto legacy = decode(R"([{"selectedTime":23400,"selectedDate":23400,"selectedFrequency":"Once"}])");
    ASSERT_EQ(legacy.size(), 1U);
    const auto written = nlohmann::json::parse(encodeSchedules(legacy));
    ASSERT_TRUE(written.is_array());
    ASSERT_EQ(written.size(), 1U);
    const auto& element = written[0];
    // The six keys are the id, frequency, days, time, date and the enabled flag; all are written,
    // even with no days chosen.
    EXPECT_EQ(element.size(), 6U);
    EXPECT_FALSE(element.contains("selectedTime"));
    EXPECT_FALSE(element.contains("selectedDate"));
    EXPECT_EQ(element["id"], legacy[0].id.toString());
    EXPECT_EQ(element["selectedFrequency"], "Once");
    EXPECT_EQ(element["time"], (nlohmann::json{{"hour", 6}, {"minute", 30}}));
    EXPECT_EQ(element["date"], (nlohmann::json{{"year", 2001}, {"month", 1}, {"day", 1}}));
    EXPECT_EQ(element["isChecked"], true);
    // The stored text had no id, so decoding made a random one. Equality holds only because that
    // id was written out.
    EXPECT_EQ(decode(written.dump()), legacy);
}

TEST_F(StoredSchedulesTest, WritesDaysInByteOrderAndIdsInUpperCase) {
    ScheduleParameters schedule;
    schedule.id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    schedule.frequency = Frequency::weekly;
    for (Weekday day : kAllWeekdays) schedule.weekdays.insert(day);
    // An impossible time is kept as it is: -3 and 99 must come back unchanged from the round trip.
    schedule.time = {-3, 99};
    schedule.isEnabled = false;
    const std::string text = encodeSchedules({schedule});
    // The days are sorted by their texts and not by their place in the week, so equal sets give
    // equal bytes.
    EXPECT_NE(text.find(R"("selectedDays":["Fr","Mo","Sa","Su","Th","Tu","We"])"), std::string::npos) << text;
    EXPECT_NE(text.find(kId), std::string::npos);
    EXPECT_EQ(decode(text), std::vector<ScheduleParameters>{schedule});
    EXPECT_EQ(encodeSchedules({}), "[]");
}

// Unknown visibility texts fall back to always, and case matters. A bound is handed on as stored,
// even "8h", so whoever reads it has to cope with text that is no time.
TEST(StoredSettings, VisibilityAndBoundDefaults) {
    EXPECT_EQ(menuItemVisibility(std::nullopt), MenuItemVisibility::always);
    EXPECT_EQ(menuItemVisibility("counting"), MenuItemVisibility::counting);
    EXPECT_EQ(menuItemVisibility("Counting"), MenuItemVisibility::always);
    EXPECT_EQ(menuItemVisibility("never"), MenuItemVisibility::always);
    StoredSettings settings;
    EXPECT_EQ(countdownStartText(settings), "08:00");
    EXPECT_EQ(countdownEndText(settings), "03:00");
    settings.countdownEnd = "8h";
    EXPECT_EQ(countdownEndText(settings), "8h");
}

}  // namespace
}  // namespace dawnlet

namespace dawnlet {
namespace {

// The random id shows whether a call really decoded: the same id means the kept list, a new one a
// fresh decoding.
TEST(ScheduleDecoder, DecodesAgainOnlyWhenBytesZoneOrDayChange) {
    ScheduleDecoder decoder;
    const Calendar utc = Calendar::utc();
    const Calendar berlin = testing::zone("Europe/Berlin");
    const Instant morning = testing::at(utc, 2024, 5, 1, 8, 0);
    // No id and no date: every real decoding makes a new id and takes today.
    const std::optional<std::string> stored = R"([{"selectedTime":23400}])";

    // Taken as a copy, so the later comparison is with the list as it was and not with the
    // decoder's own.
    const auto first = decoder.decode(stored, morning, utc);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].date, (CalendarDate{2024, 5, 1}));
    EXPECT_EQ(decoder.decode(stored, morning + std::chrono::hours{3}, utc), first);  // same list, same id

    const auto otherZone = decoder.decode(stored, morning + std::chrono::hours{3}, berlin);
    ASSERT_EQ(otherZone.size(), 1U);
    // The bytes and the day are unchanged, so only the new zone can have moved 06:30 to 07:30.
    EXPECT_EQ(otherZone[0].time, (TimeOfDay{7, 30}));

    // 00:30 UTC is 02:30 in Berlin, so it is 2 May in both zones. With no stored date, a kept list
    // would go on showing yesterday.
    const auto nextDay = decoder.decode(stored, testing::at(utc, 2024, 5, 2, 0, 30), berlin);
    ASSERT_EQ(nextDay.size(), 1U);
    EXPECT_EQ(nextDay[0].date, (CalendarDate{2024, 5, 2}));
    EXPECT_NE(nextDay[0].id, otherZone[0].id);

    EXPECT_TRUE(decoder.decode(std::nullopt, morning, utc).empty());
    EXPECT_EQ(decoder.decode(R"([{"time":{"hour":6,"minute":0}}])", morning, utc)[0].time, (TimeOfDay{6, 0}));
    EXPECT_EQ(decoder.failure(), std::nullopt);
}

// The failure belongs to the latest decoding only; a list that decodes clears it.
TEST(ScheduleDecoder, KeepsWhyTheLastDataDidNotDecode) {
    ScheduleDecoder decoder;
    const Calendar utc = Calendar::utc();
    const Instant morning = testing::at(utc, 2024, 5, 1, 8, 0);
    EXPECT_TRUE(decoder.decode(R"([{"isChecked":"no"}])", morning, utc).empty());
    ASSERT_TRUE(decoder.failure().has_value());
    EXPECT_EQ(decoder.failure()->field, "isChecked");
    EXPECT_EQ(decoder.decode(R"([{"isChecked":false}])", morning, utc).size(), 1U);
    EXPECT_EQ(decoder.failure(), std::nullopt);
}

// What the settings form keeps aside before writing over it: only non-empty
// bytes that do not decode; an empty JSON array is a readable empty list.
TEST(ScheduleDecoder, OnlyNonEmptyBytesThatDoNotDecodeAreAFailure) {
    const struct {
        std::optional<std::string> bytes;
        bool unreadable;
    } cases[] = {{std::nullopt, false},
                 {"", false},
                 {"[]", false},
                 {" [ ] ", false},
                 {"[{oops", true},
                 {R"([{"selectedFrequency":"Hourly"}])", true},
                 {"{}", true}};
    for (const auto& c : cases) {
        // A new decoder for each case, so neither a kept list nor an earlier failure can carry
        // over.
        ScheduleDecoder decoder;
        const auto& decoded = decoder.decode(c.bytes, testing::utcInstant(2026, 1, 1, 0, 0), Calendar::utc());
        // The list is empty in every case, readable or not, so a caller has to ask failure()
        // before writing over the bytes.
        EXPECT_TRUE(decoded.empty()) << c.bytes.value_or("(absent)");
        EXPECT_EQ(decoder.failure().has_value(), c.unreadable) << c.bytes.value_or("(absent)");
    }
}

}  // namespace
}  // namespace dawnlet
