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

constexpr Instant kWakeUp = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 6h;

TEST(ReminderRecord, KeepsTheWakeUpInTheStateFileAsUtcText) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "Dawnlet" / "reminder.conf";
    {
        QSettingsStore state(file);
        EXPECT_EQ(remindedWakeUp(state), std::nullopt);
        recordRemindedWakeUp(state, kWakeUp);
    }
    QSettingsStore reader(file);
    EXPECT_EQ(remindedWakeUp(reader), std::optional<Instant>(kWakeUp));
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

}  // namespace
}  // namespace dawnlet
