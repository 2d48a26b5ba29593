/*
 * Runs processName over a table of comm and executable pairs and compares each result with the
 * expected name, printing the row's description on failure.
 */
#include "platform/readers/process_name.h"

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

TEST(ProcessName, OneLineAndTheProgramsOwnName) {
    const struct {
        const char* what;
        // Linux keeps at most 15 bytes of comm. `notification-ar` has exactly 15, so it may be cut
        // and the executable's file name completes it; `wayb` has 4, so it can't have been cut and
        // stands as it is.
        std::string_view comm;
        std::string_view executable;
        std::string_view name;
    } cases[] = {
        {"as the kernel gives it", "kded5\n", "/usr/bin/kded5", "kded5"},
        {"cut at 15 bytes", "notification-ar\n", "/usr/libexec/notification-area-applet", "notification-area-applet"},
        {"cut, its program replaced on disk", "notification-ar\n",
         "/usr/libexec/notification-area-applet (deleted)", "notification-area-applet"},
        {"no comm, its program replaced on disk", "", "/usr/bin/waybar (deleted)", "waybar"},
        {"a newline in the name", "tray\nhost: x\n", "/usr/bin/tray", "tray\\x0ahost: x"},
        {"control characters in the program's name", "", "/tmp/a\tb\x1b[31m", "a\\x09b\\x1b[31m"},
        {"a comm that only begins the program's name, not cut", "wayb\n", "/usr/bin/waybar", "wayb"},
    };
    for (const auto& c : cases) EXPECT_EQ(processName(c.comm, c.executable), c.name) << c.what;
}

}  // namespace
}  // namespace dawnlet
