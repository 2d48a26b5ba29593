/*
 * Checks that a wake-up kept as UTC text comes back as the same instant, through a settings store
 * and through ReminderFile, which read the same file. The first test also looks at the raw text,
 * since two readers could agree on a wrong form. The tables then feed both readers hand-made text,
 * and ReminderFile must in addition refuse to record over a file it couldn't read.
 */
#include "platform/store/reminder_record.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/store/qsettings_store.h"
#include "support/memory_settings_store.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

using namespace std::chrono_literals;

// 06:00 UTC, since sys_days counts in UTC. The tables below spell the same instant as 07:00 at
// +01:00.
constexpr Instant kWakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 6h;

TEST(ReminderRecord, KeepsTheWakeUpInTheStateFileAsUtcText) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "Dawnlet" / "reminder.conf";
    {
        // The inner scope destroys the writing store first, so the readers below see only what
        // reached the disk.
        QSettingsStore state(file);
        EXPECT_EQ(remindedWakeUp(state), std::nullopt);
        recordRemindedWakeUp(state, kWakeUp);
    }
    QSettingsStore reader(file);
    EXPECT_EQ(remindedWakeUp(reader), std::optional<Instant>(kWakeUp));
    EXPECT_EQ(ReminderFile(file).read().wakeUp, std::optional<Instant>(kWakeUp));
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str().find("remindedWakeUp=2026-12-17T06:00:00.000Z"), std::string::npos) << text.str();
}

TEST(ReminderRecord, AHandEditedTextCountsOnlyWhenItNamesItsInstant) {
    const struct {
        const char* text;
        std::optional<Instant> read;
    } cases[] = {
        {"2026-12-17T06:00:00Z", kWakeUp},
        {"2026-12-17T07:00:00+01:00", kWakeUp},
        {"2026-12-17T06:00:00", std::nullopt},  // local time moves with the zone
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        testing::MemorySettingsStore state;
        state.setText(kRemindedWakeUpKey, c.text);
        EXPECT_EQ(remindedWakeUp(state), c.read) << c.text;
    }
}

// The tray's own reading and writing of the file, as a hand edit or a
// crash may have left it.
TEST(ReminderFile, ReadsWhatWasKeptAndNeverWritesOverWhatItCantRead) {
    const struct {
        const char* name;
        std::string text;
        std::optional<Instant> read;
        // True when read() must report a failure and record() must refuse. A file that merely
        // holds no wake-up, such as an empty one, is false here and may be written.
        bool unread;
    } cases[] = {
        {"as written", "[General]\nremindedWakeUp=2026-12-17T06:00:00.000Z\n", kWakeUp, false},
        {"by hand", "; mine\r\n[General]\r\n remindedWakeUp = \"2026-12-17T07:00:00+01:00\"\r\n", kWakeUp, false},
        {"the last one counts", "remindedWakeUp=2020-01-01T00:00:00Z\nremindedWakeUp=2026-12-17T06:00:00Z", kWakeUp, false},
        {"another section", "[Other]\nremindedWakeUp=2026-12-17T06:00:00Z\n", std::nullopt, false},
        {"empty", "", std::nullopt, false},
        {"over the cap", "remindedWakeUp=2026-12-17T06:00:00Z\n" + std::string(5000, ';'), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const std::filesystem::path file = folder.path() / "reminder.conf";
        // The temporary stream closes at the end of this statement, so the text is complete on
        // disk before ReminderFile looks at it.
        std::ofstream(file) << c.text;
        const ReminderFile state(file);
        const ReminderReading reading = state.read();
        EXPECT_EQ(reading.wakeUp, c.read);
        EXPECT_EQ(!reading.failure.empty(), c.unread) << reading.failure;

        // A day later than any instant in the table, so reading back an old value can't pass for a
        // successful record.
        const Instant next = kWakeUp + 24h;
        const std::optional<std::string> failure = state.record(next);
        EXPECT_EQ(failure.has_value(), c.unread);
        std::ostringstream after;
        after << std::ifstream(file).rdbuf();
        // The row over the cap begins with a valid line, 36 bytes long; the 5000 semicolons make
        // it 5036, and the refused record must leave them all in place.
        if (c.unread) {
            EXPECT_EQ(after.str(), c.text);
        } else {
            EXPECT_EQ(state.read().wakeUp, std::optional<Instant>(next));
        }
    }
}

}  // namespace
}  // namespace dawnlet
