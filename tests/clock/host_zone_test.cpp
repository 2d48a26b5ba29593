#include "clock/host_zone.h"

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

bool known(std::string_view name) {
    return name == "Europe/Berlin" || name == "Asia/Kathmandu" || name == "America/New_York";
}

struct ZoneCase {
    const char* name;
    HostZoneSources sources;
    const char* expected;
};

TEST(HostZone, ChoosesTzThenTheLocaltimeLinkThenUtc) {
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
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "Asia/Kathmandu", 1);
    EXPECT_EQ(currentCalendar().zoneName(), "Asia/Kathmandu");
    setenv("TZ", ":America/Sao_Paulo", 1);
    EXPECT_EQ(currentCalendar().zoneName(), "America/Sao_Paulo");
    if (saved) setenv("TZ", before.c_str(), 1); else unsetenv("TZ");
}

}  // namespace
}  // namespace dawnlet
