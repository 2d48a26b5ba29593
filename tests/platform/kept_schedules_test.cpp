/*
 * Checks that schedules which can't be decoded are put aside byte for byte in a file of their own,
 * and that the keeper built around that step logs either the file or the reason for the failure.
 * Each test runs in a new temporary folder with a fixed time and zone, so the expected file names
 * can be written out in full.
 */
#include "platform/store/kept_schedules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/file_helpers.h"
#include "support/recording_log.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

class KeptSchedulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dawnlet-kept-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Not created here, so the code under test has to make both folders itself.
        folder_ = root_ / "config" / "Dawnlet";
    }
    void TearDown() override {
        std::error_code ignored;
        // Full rights come back first, since remove_all can't empty a folder it may not write to.
        // The error_code forms keep the cleanup from throwing.
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path folder_;
    Calendar berlin_ = testing::zone("Europe/Berlin");
    Instant now_ = testing::at(berlin_, 2026, 12, 16, 21, 5, 4, 250'000);
};

TEST_F(KeptSchedulesTest, KeepsTheBytesUnderALocalTimeStampWithoutReplacingAnEarlierCopy) {
    const std::string first = "[{\"selectedFrequency\":\"Monthly\",\"label\":\"Fr\xc3\xbch\"}]";
    const std::string second = "[{";
    const auto kept = keepUndecodableSchedules(folder_, first, now_, berlin_);
    // The text after << is evaluated only when the check fails, so std::get for the error does not
    // throw while a path is held.
    ASSERT_TRUE(std::holds_alternative<fs::path>(kept)) << std::get<KeepAsideError>(kept).reason;
    const fs::path file = std::get<fs::path>(kept);
    EXPECT_EQ(file, folder_ / "schedules-unreadable-2026-12-16T21-05-04.json");
    EXPECT_EQ(readFile(file), first);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The same second again: a new name, the first copy intact.
    const auto again = keepUndecodableSchedules(folder_, second, now_, berlin_);
    ASSERT_TRUE(std::holds_alternative<fs::path>(again));
    EXPECT_EQ(std::get<fs::path>(again), folder_ / "schedules-unreadable-2026-12-16T21-05-04-2.json");
    EXPECT_EQ(readFile(std::get<fs::path>(again)), second);
    EXPECT_EQ(readFile(file), first);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 2)
        << "a temporary file is left behind";
}

TEST_F(KeptSchedulesTest, TheKeeperLogsTheFileOrWhyItCouldNotBeKept) {
    testing::RecordingLog log{/*expectNoDetails=*/true};
    const auto keep = undecodableSchedulesKeeper(folder_, log, TimeSource{[this] { return now_; }, [this] { return berlin_; }});
    EXPECT_TRUE(keep("[{"));
    ASSERT_EQ(log.entries.size(), 1U);
    EXPECT_TRUE(log.entries[0].message.starts_with("Kept the unreadable schedules in " +
                                         (folder_ / "schedules-unreadable-2026-12-16T21-05-04.json").string() +
                                         ". The list is not JSON"))
        << log.entries[0].message;

    // A plain file where the folder should be: nothing is written, the log says why.
    const fs::path blocked = root_ / "blocked";
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the keeper runs.
    std::ofstream(blocked) << "in the way";
    const auto failing =
        undecodableSchedulesKeeper(blocked / "Dawnlet", log, TimeSource{[this] { return now_; }, [this] { return berlin_; }});
    EXPECT_FALSE(failing("[{"));
    ASSERT_EQ(log.entries.size(), 2U);
    // The comparison stops after the path of the plain file, so it also holds if the message names
    // the folder below it.
    EXPECT_TRUE(log.entries[1].message.starts_with("Can't keep the unreadable schedules, so they are not written over: " +
                                         blocked.string()))
        << log.entries[1].message;
    EXPECT_EQ(readFile(blocked), "in the way");
}

}  // namespace
}  // namespace dawnlet
