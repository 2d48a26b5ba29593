/*
 * Checks, character for character, the texts that describe a launch: schedule summaries, the
 * version and its embedded marker, the report's lines and the menu bar item's status sentence. The
 * report cases start from one plain snapshot and change only the parts under test, so a differing
 * line points at the changed part. The expected strings are written out in full, so a change of
 * wording, order or rounding in the report has to be made here too. No case reads the real system
 * or depends on another.
 */
#include "log/launch_report.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/diagnostic_log.h"

namespace dawnlet {
namespace {

using ::testing::ElementsAre;

// Sets every field whatever the frequency, so a case can carry values its summary must ignore: the
// first daily case has a Monday and a date, yet reads "Daily at 07:30".
ScheduleParameters schedule(Frequency frequency, WeekdaySet days, CalendarDate date, TimeOfDay time, bool enabled) {
    ScheduleParameters s;
    s.frequency = frequency;
    s.weekdays = days;
    s.date = date;
    s.time = time;
    s.isEnabled = enabled;
    return s;
}

// Days come out in week order from Monday, not in the order given: {friday, monday, wednesday}
// reads "Mo We Fr", and Sunday comes last. An empty set leaves its place blank, hence the two
// spaces before "at".
TEST(ScheduleSummary, ReadsAsTheExamples) {
    using enum Weekday;
    struct Case {
        ScheduleParameters schedule;
        const char* summary;
    };
    const Case cases[] = {
        {schedule(Frequency::daily, {monday}, {2024, 5, 1}, {7, 30}, true), "Daily at 07:30"},
        {schedule(Frequency::weekly, {friday, monday, wednesday}, {}, {6, 45}, true), "Weekly on Mo We Fr at 06:45"},
        {schedule(Frequency::once, {}, {2024, 5, 1}, {9, 0}, false), "Once on 2024-05-01 at 09:00, off"},
        {schedule(Frequency::weekly, {}, {}, {7, 30}, true), "Weekly on  at 07:30"},
        {schedule(Frequency::weekly, {sunday, monday}, {}, {7, 30}, true), "Weekly on Mo Su at 07:30"},
        {schedule(Frequency::once, {}, {2025, 3, 5}, {6, 0}, false), "Once on 2025-03-05 at 06:00, off"},
        {schedule(Frequency::daily, {}, {}, {23, 5}, false), "Daily at 23:05, off"},
    };
    for (const Case& c : cases) EXPECT_EQ(scheduleSummary(c.schedule), c.summary);
}

TEST(VersionText, MarksMissingPartsWithQuestionMarks) {
    EXPECT_EQ(versionText("1.4", "27"), "1.4 (27)");
    EXPECT_EQ(versionText(std::nullopt, std::nullopt), "? (?)");
    EXPECT_EQ(versionText("1.4", std::nullopt), "1.4 (?)");
}

TEST(VersionMarker, CarriesTheRunningVersionAndIsFoundInBytes) {
    const std::string_view marker = versionMarker();
    // Stops the test here if the prefix is missing, since substr throws when the marker is shorter
    // than the prefix.
    ASSERT_TRUE(marker.starts_with(kVersionMarkerPrefix));
    EXPECT_EQ(marker.substr(kVersionMarkerPrefix.size()), versionText());

    // The 7f byte is a literal of its own because a hex escape would swallow the E that follows.
    // The NUL is added as a char, and "tail" after it shows that the text ends at the NUL, not at
    // the end of the bytes.
    std::string bytes = std::string("\x7f" "ELF junk", 8) + std::string(marker) + '\0' + "tail";
    EXPECT_EQ(findVersionMarker(bytes), versionText());
}

TEST(VersionMarker, SkipsBarePrefixesAndMalformedTexts) {
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the literal; a plain one would end at the first. The bare
    // prefix has no version after it, so the search must go on to the second.
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION:\0 DAWNLET-VERSION:2.0 (7)\0"s), "2.0 (7)");
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION:2.0 (7)"s), std::nullopt) << "unterminated";
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION:2.0\0"s), std::nullopt);
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION: (7)\0"s), std::nullopt);
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION:2.0 (7)\nrm\0"s), std::nullopt);
    // The form is right here, but 84 characters are too many for a version text.
    EXPECT_EQ(findVersionMarker("DAWNLET-VERSION:" + std::string(80, '1') + " (1)\0"s), std::nullopt);
    EXPECT_EQ(findVersionMarker("no marker here"), std::nullopt);
}

// The baseline for the report tests: the only installed copy is the running executable and the
// only instance has ownPid, so neither gives an "Also" line.
LaunchSnapshot plainSnapshot() {
    LaunchSnapshot s;
    s.version = "0.1.0 (12)";
    s.executablePath = "/usr/bin/dawnlet";
    s.systemName = "Debian GNU/Linux 12 (bookworm)";
    s.machineModel = "ThinkPad X1 Carbon";
    s.zoneName = "Europe/Berlin";
    s.installedCopies = {{"/usr/bin/dawnlet", "0.1.0 (12)"}};
    s.runningInstances = {{"/usr/bin/dawnlet", 4711}};
    s.ownPid = 4711;
    s.screens = {{"eDP-1", 0, 1920, 1200}};
    return s;
}

TEST(LaunchReport, OneScreenOneCopyNothingElseRunningGivesFiveLines) {
    EXPECT_THAT(launchReport(plainSnapshot()),
                ElementsAre("Dawnlet 0.1.0 (12) at /usr/bin/dawnlet",
                            "Debian GNU/Linux 12 (bookworm), ThinkPad X1 Carbon, time zone Europe/Berlin",
                            "Open at Login: off", "Screen eDP-1: 1920\u00D71200 at x 0",
                            "Show Menu Item: default, countdown from default to default before wake up"));
}

TEST(LaunchReport, ListsEveryPartInOrder) {
    LaunchSnapshot s = plainSnapshot();
    s.machineModel.reset();
    s.installedCopies = {{"/usr/local/bin/dawnlet", "0.0.9 (3)"}, {"/usr/bin/dawnlet", "0.1.0 (12)"},
                         {"/opt/dawnlet/bin/dawnlet", std::nullopt}};
    // The entry with ownPid is left out, and an instance without a known path is still listed, as
    // "?".
    s.runningInstances = {{"/usr/local/bin/dawnlet", 100}, {"/usr/bin/dawnlet", 4711}, {std::nullopt, 5000}};
    s.openAtLogin = true;
    // -0.5 must give "0", not "-0". NaN and 1e30 have no usable whole number and give "?".
    s.screens = {{"eDP-1", -0.5, 800.9, 600}, {"HDMI-1", 1920, std::nan(""), 1e30}};
    s.showMenu = "counting";
    s.countdownStart = "09:00";
    s.schedules = {schedule(Frequency::daily, {}, {}, {7, 30}, true),
                   schedule(Frequency::once, {}, {2025, 3, 5}, {6, 0}, false)};
    // Settings already reported in words are not repeated raw. The other entries are sorted by
    // name in byte order, which puts the capital N before the small m.
    s.storedEntries = {{"schedules", "[]"},
                       {"NSStatusItem Visible DawnletCountdown", "0"},
                       {"menuItemSavedPosition DawnletCountdown", "812"},
                       {"NSStatusItem Preferred Position DawnletCountdown", "812"},
                       {"showMenu", "counting"}};

    EXPECT_THAT(launchReport(s),
                ElementsAre("Dawnlet 0.1.0 (12) at /usr/bin/dawnlet",
                            "Debian GNU/Linux 12 (bookworm), unknown machine, time zone Europe/Berlin",
                            "Also installed: /usr/local/bin/dawnlet 0.0.9 (3)",
                            "Also installed: /opt/dawnlet/bin/dawnlet ",
                            "Also running: /usr/local/bin/dawnlet, pid 100", "Also running: ?, pid 5000",
                            "Open at Login: on", "Screen eDP-1: 800\u00D7600 at x 0",
                            "Screen HDMI-1: ?\u00D7? at x 1920",
                            "Show Menu Item: counting, countdown from 09:00 to default before wake up",
                            "Schedule: Daily at 07:30", "Schedule: Once on 2025-03-05 at 06:00, off",
                            "NSStatusItem Preferred Position DawnletCountdown = 812",
                            "NSStatusItem Visible DawnletCountdown = 0",
                            "menuItemSavedPosition DawnletCountdown = 812"));
}

TEST(LaunchReport, ListsTheFirstHundredSchedulesAndCountsTheRest) {
    LaunchSnapshot s = plainSnapshot();
    // Measured without schedules, so the indices below hold even if the fixed part grows.
    const std::size_t fixedLines = launchReport(s).size();
    s.schedules.assign(20'000, schedule(Frequency::weekly, {Weekday::monday, Weekday::friday}, {}, {6, 45}, true));
    // Marks the hundredth schedule, so that its line proves the list runs up to index 99 before
    // the count of 20,000 - 100 = 19,900 takes over.
    s.schedules[99].time = {9, 15};
    const auto lines = launchReport(s);
    ASSERT_EQ(lines.size(), fixedLines + 101);
    EXPECT_EQ(lines[fixedLines + 99], "Schedule: Weekly on Mo Fr at 09:15");
    EXPECT_EQ(lines.back(), "... and 19900 more");
    EXPECT_LT(entryText("Launched", lines).size(), 10'000U);

    s.schedules.resize(100);
    EXPECT_EQ(launchReport(s).size(), fixedLines + 100) << "exactly 100 are listed without a count";
}

TEST(LaunchReport, ScreenNumbersAreTruncatedTowardZero) {
    LaunchSnapshot s = plainSnapshot();
    // 9.3e18 lies just past the largest signed 64-bit integer, about 9.22e18, where a plain
    // conversion would be undefined. An empty screen name also becomes "?".
    s.screens = {{"A", -1919.99, 2559.5, 1439.999}, {"", 9.3e18, -0.0, std::numeric_limits<double>::infinity()}};
    const auto lines = launchReport(s);
    EXPECT_EQ(lines[3], "Screen A: 2559\u00D71439 at x -1919");
    EXPECT_EQ(lines[4], "Screen ?: 0\u00D7? at x ?");
}

TEST(MenuBarItemStatus, NamesTheItemItsPlaceAndTheLastSummary) {
    EXPECT_EQ(menuBarItemStatus("DawnletCountdown", true, "shown at x 812, width 40", "Always, counting down"),
              "The item DawnletCountdown is shown at x 812, width 40. Show Menu Item: Always, counting down");
    // A hidden item drops the place even though one is passed in.
    EXPECT_EQ(menuBarItemStatus(std::nullopt, false, "shown at x 812, width 40", std::nullopt),
              "The item unnamed is hidden. Show Menu Item: not checked yet");
    EXPECT_EQ(menuBarItemStatus("DawnletCountdown", true, "shown, without a window", "When counting down, nothing to count down"),
              "The item DawnletCountdown is shown, without a window. Show Menu Item: When counting down, nothing to count down");
}

}  // namespace
}  // namespace dawnlet
