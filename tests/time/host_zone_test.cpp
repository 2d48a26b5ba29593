/*
 * Checks how the host's time zone is found from the TZ variable, the localtime link or file and
 * the timezone text file, with UTC as the last resort. The choice of a name is tested on plain
 * strings, and the whole path from files to a calendar on a temporary folder with one compiled
 * zone. Fixed-offset rules in TZ are parsed separately, since they give an offset and no database
 * name.
 */
#include "time/host_zone.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "support/time_helpers.h"
#include "support/zone_files.h"

namespace dawnlet {
namespace {

// Takes the place of a database lookup, so the choice of a name can be tested whatever zones are
// installed.
bool known(std::string_view name) {
    return name == "Europe/Berlin" || name == "Asia/Kathmandu" || name == "America/New_York";
}

// The three sources are given in order of rank: the value of TZ, the target of the localtime link,
// and the text of the timezone file.
struct ZoneCase {
    const char* name;
    HostZoneSources sources;
    const char* expected;
};

TEST(HostZone, ChoosesTzThenTheLocaltimeLinkThenUtc) {
    // A source that yields no known name is passed over and the next one is tried. From a path,
    // the part after zoneinfo/ is the name, without a leading posix/; spaces and line ends around
    // the file's text are dropped.
    const ZoneCase cases[] = {
        {"TZ names a zone", {"Asia/Kathmandu", "/usr/share/zoneinfo/Europe/Berlin", {}}, "Asia/Kathmandu"},
        {"leading colon", {":Asia/Kathmandu", "/usr/share/zoneinfo/Europe/Berlin", {}}, "Asia/Kathmandu"},
        {"TZ as a database path", {":/usr/share/zoneinfo/Asia/Kathmandu", {}, {}}, "Asia/Kathmandu"},
        {"POSIX rule falls through", {"CET-1CEST", "/usr/share/zoneinfo/Europe/Berlin", {}}, "Europe/Berlin"},
        {"empty TZ", {"", "/usr/share/zoneinfo/Europe/Berlin", {}}, "Europe/Berlin"},
        {"relative link", {{}, "../usr/share/zoneinfo/America/New_York", {}}, "America/New_York"},
        {"posix variant", {{}, "/usr/share/zoneinfo/posix/Europe/Berlin", {}}, "Europe/Berlin"},
        {"link to an unknown zone", {{}, "/usr/share/zoneinfo/Mars/Base", "Europe/Berlin\n"}, "Europe/Berlin"},
        {"copied file", {{}, {}, " Asia/Kathmandu \n"}, "Asia/Kathmandu"},
        {"nothing usable", {"Nowhere", "/etc/zone", "Mars/Base"}, "UTC"},
        {"nothing at all", {{}, {}, {}}, "UTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseHostZoneName(c.sources, &known), c.expected) << c.name;
}

TEST(HostZone, CurrentCalendarFollowsTzAtEveryCall) {
    testing::ScopedEnv tz("TZ", "Asia/Kathmandu");
    EXPECT_EQ(currentCalendar().zoneName(), "Asia/Kathmandu");
    // Changes the variable within one process, so a calendar kept from the first call would fail
    // the next check.
    setenv("TZ", ":America/Sao_Paulo", 1);
    EXPECT_EQ(currentCalendar().zoneName(), "America/Sao_Paulo");
}

// Stand-ins for /etc/localtime and /etc/timezone in a temporary folder, with
// a database of one zone of our own under TZDIR.
class HostZoneFiles : public ::testing::Test {
protected:
    // Only the paths are set here; each test creates the files it needs, and one left out counts
    // as absent. If the zone cannot be compiled, the failed ASSERT keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_TRUE(testing::compileSlimZone(zoneDir(), "Dawnlet/SlimHost"));
        paths_.localtime = (folder_.path() / "localtime").string();
        paths_.timezone = (folder_.path() / "timezone").string();
    }
    [[nodiscard]] std::filesystem::path zoneDir() const { return folder_.path() / "zoneinfo"; }
    // Replaces earlier text. The temporary stream closes at the end of the statement, so the text
    // is on disk before the next read.
    void writeTimezoneFile(const std::string& text) const { std::ofstream(paths_.timezone) << text; }

    // The order of these members matters: tzdir_ calls zoneDir() while it is being initialised,
    // and that needs folder_ to exist. TZ is kept without a value so that the machine's own
    // setting cannot outrank the files.
    testing::TemporaryFolder folder_;
    testing::ScopedEnv tz_{"TZ", std::nullopt};
    testing::ScopedEnv tzdir_{"TZDIR", zoneDir().string()};
    HostZonePaths paths_;
};

TEST_F(HostZoneFiles, LooksLinkedNamesUpUnderTzdir) {
    // The link's target lies outside the system's database, so its name can only be found relative
    // to TZDIR.
    std::filesystem::create_symlink(zoneDir() / "Dawnlet/SlimHost", paths_.localtime);
    const Calendar calendar = currentCalendarFrom(paths_);
    EXPECT_EQ(calendar.zoneName(), "Dawnlet/SlimHost");
    EXPECT_EQ(zoneDescription(calendar), "Dawnlet/SlimHost");
    EXPECT_EQ(calendar.utcOffset(testing::utcInstant(2045, 7, 1, 12, 0)), std::chrono::hours{4});
}

TEST_F(HostZoneFiles, UsesTheRulesOfACopiedFileThatNamesNoZone) {
    // A copy has no link target to take a name from, and the timezone file names an unknown zone.
    // What remains is the file's own rules, so the offsets are right while the calendar stays
    // unnamed.
    std::filesystem::copy_file(zoneDir() / "Dawnlet/SlimHost", paths_.localtime);
    writeTimezoneFile("Mars/Base\n");
    const Calendar calendar = currentCalendarFrom(paths_);
    EXPECT_FALSE(calendar.hasZoneName());
    EXPECT_EQ(zoneDescription(calendar), "unnamed (the rules in " + paths_.localtime + ")");
    EXPECT_EQ(calendar.utcOffset(testing::utcInstant(2026, 7, 1, 12, 0)), std::chrono::hours{4});
    EXPECT_EQ(calendar.utcOffset(testing::utcInstant(2026, 12, 1, 12, 0)), std::chrono::hours{3});

    // A name, where there is one, wins over the file's bare rules.
    writeTimezoneFile("Dawnlet/SlimHost\n");
    EXPECT_EQ(currentCalendarFrom(paths_).zoneName(), "Dawnlet/SlimHost");
}

TEST(HostZone, ReadsAPosixRuleWithoutSummerTime) {
    using std::chrono::seconds;
    // POSIX counts offsets as positive to the west, so the sign turns round: IST-5:30 is five and
    // a half hours ahead of UTC. The sign covers minutes and seconds too, as LMT+0:17:30 gives
    // -1050 seconds. Hours go up to 24, and a name without an offset, such as UTC, is not a rule.
    const struct {
        const char* rule;
        std::optional<seconds> offset;
    } cases[] = {
        {"IST-5:30", seconds(5 * 3600 + 30 * 60)},
        {"EST5", seconds(-5 * 3600)},
        {"<-03>3", seconds(-3 * 3600)},
        {"<+0545>-5:45", seconds(5 * 3600 + 45 * 60)},
        {"LMT+0:17:30", seconds(-(17 * 60 + 30))},
        {"XYZ-24:59:59", seconds(24 * 3600 + 59 * 60 + 59)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", std::nullopt},  // summer time
        {"Europe/Berlin", std::nullopt},
        {"UTC", std::nullopt},
        {"AB-1", std::nullopt},  // a name too short
        {"IST-25", std::nullopt},
        {"IST-5:60", std::nullopt},
        {"IST-5:", std::nullopt},
        {"<>-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(posixStandardOffset(c.rule), c.offset) << c.rule;
}

// What every other program on the desktop does with such a TZ.
TEST_F(HostZoneFiles, APosixRuleInTzOutranksTheSystemsZone) {
    std::filesystem::create_symlink(zoneDir() / "Dawnlet/SlimHost", paths_.localtime);
    setenv("TZ", "IST-5:30", 1);
    EXPECT_EQ(currentCalendarFrom(paths_).utcOffset(testing::utcInstant(2026, 7, 1, 12, 0)),
              std::chrono::minutes(5 * 60 + 30));
    // A rule with summer time is not read as a fixed offset, so the link decides again.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    EXPECT_EQ(currentCalendarFrom(paths_).zoneName(), "Dawnlet/SlimHost");
}

TEST_F(HostZoneFiles, FallsBackToUtc) {
    // No timezone file is written in this test, so neither unreadable rules nor, further down, an
    // absent file leaves another source to try.
    std::ofstream(paths_.localtime) << "not a zone file";
    EXPECT_EQ(currentCalendarFrom(paths_).zoneName(), "UTC");
    paths_.localtime = (folder_.path() / "missing").string();
    EXPECT_EQ(currentCalendarFrom(paths_).zoneName(), "UTC");
}

}  // namespace
}  // namespace dawnlet
