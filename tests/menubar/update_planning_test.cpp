// The tray item asks its scheduler to wake it when what it shows can next
// change, and shows the right thing whenever it is woken: at the planned
// instant, after a step of the wall clock, after a change of the settings.
#include <gtest/gtest.h>

#include "menubar/menu_bar_item.h"
#include "platform/scheduling/update_scheduler.h"
#include "support/daily_wake_up.h"
#include "support/fake_status_item.h"
#include "support/fake_update_scheduler.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

using namespace std::chrono_literals;

using testing::kWakeUp;

TEST(TrayUpdatePlanning, PlansTheNextChangeAndShowsTheRightTextWhenWoken) {
    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    store.setBytes("schedules", R"([{"selectedFrequency":"Daily","time":{"hour":20,"minute":0}}])");
    testing::RecordingLog log;
    Instant now = kWakeUp - (5h + 30min + 30s);
    auto owned = std::make_unique<testing::FakeUpdateScheduler>();
    testing::FakeUpdateScheduler& scheduler = *owned;
    MenuBarItem item(trays.factory(), store, log, TimeSource{[&now] { return now; }, [] { return Calendar::utc(); }},
                     std::move(owned));

    EXPECT_EQ(trays.current()->accessibilityLabel, "05:30 until wake up");
    ASSERT_EQ(scheduler.planned.size(), 1U);
    // 05:29 shows once 5 h 29 min 59 s are left, 30 s on.
    EXPECT_EQ(scheduler.planned.back(), now + 30s + 1us);

    now = scheduler.planned.back();
    scheduler.fire();
    EXPECT_EQ(trays.current()->accessibilityLabel, "05:29 until wake up");
    EXPECT_EQ(scheduler.planned.back(), now + 60s);

    // The wall clock steps three hours on: the window has ended.
    now += 3h;
    scheduler.fire();
    EXPECT_EQ(trays.current()->accessibilityLabel, "Dawnlet");

    // A window reaching to the wake-up, written while the tray sleeps.
    store.setText("countdownEnd", "00:00");
    scheduler.fire();
    EXPECT_EQ(trays.current()->accessibilityLabel, "02:29 until wake up");
}

}  // namespace
}  // namespace dawnlet
