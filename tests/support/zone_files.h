#pragma once

// Zone files of our own for the calendar and host-zone tests, so that they
// check the zone reader against offsets the test itself wrote down.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace dawnlet::testing {

// Compiles, with `zic -b slim`, a zone named `name` into the database folder
// `zoneDir`: +02 all year until 2010, then +03 with summer time +04 from the
// last Sunday of March 02:00 to the last Sunday of October 03:00. The zone
// loader caches by name, so each test uses a name of its own.
[[nodiscard]] inline bool compileSlimZone(const std::filesystem::path& zoneDir, const std::string& name) {
    std::filesystem::create_directories(zoneDir);
    const auto source = zoneDir / "source.zi";
    {
        std::ofstream out(source);
        out << "Rule\tTst\t2010\tmax\t-\tMar\tlastSun\t2:00\t1:00\t-\n"
               "Rule\tTst\t2010\tmax\t-\tOct\tlastSun\t3:00\t0\t-\n"
               "Zone\t"
            << name
            << "\t2:00\t-\t+02\t2010\n"
               "\t\t\t3:00\tTst\t+03/+04\n";
        if (!out) return false;
    }
    // Paths come from mkdtemp and the test's own names: no quoting needed.
    const std::string command =
        std::string(DAWNLET_ZIC) + " -b slim -d " + zoneDir.string() + " " + source.string() + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0 && std::filesystem::is_regular_file(zoneDir / name);
}

}  // namespace dawnlet::testing
