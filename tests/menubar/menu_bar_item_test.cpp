/*
 * Drives a MenuBarItem through its updates with a fake tray, a settings store in memory, a
 * recording log and a clock the tests set by hand. A test prepares the store and the time, calls
 * start(), which builds the item and runs its first update, then changes either and calls update()
 * to see what follows. Results are read from the fake tray's current item, the stored keys and the
 * log lines. The groups cover visibility and logging, redrawing, the menu and its skip entry, and
 * the clean-up of stored keys when an item is created.
 */
#include "menubar/menu_bar_item.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menubar/badge.h"
#include "menubar/status_menu.h"
#include "support/daily_wake_up.h"
#include "support/fake_status_item.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using testing::kDailyAtEight;
using testing::kWakeUp;

class MenuBarItemTest : public ::testing::Test {
protected:
    // Stored before any item exists, since building the item already reads the schedules. Tests
    // that need another list overwrite it before start() or follow the change with update().
    MenuBarItemTest() { store.setBytes("schedules", kDailyAtEight); }

    // Moves only the clock. The item notices at the next update(), or in start() if it isn't built
    // yet. Smaller numbers are later times.
    void secondsToWakeUp(std::int64_t seconds) { now = kWakeUp - std::chrono::seconds{seconds}; }

    // The item asks for the time through a lambda that reads now afresh, so later changes to now
    // reach it. The UTC calendar keeps weekdays and hours in the expected texts the same on every
    // machine.
    MenuBarItem& start() {
        item = std::make_unique<MenuBarItem>(
            trays.factory(), store, log, TimeSource{[this] { return now; }, [] { return Calendar::utc(); }});
        return *item;
    }

    // Empties the log as it reads it, so the next call returns only what was logged in between.
    // Several tests call it just to drop the lines from start().
    std::vector<std::string> takeLines() {
        std::vector<std::string> lines = log.lines();
        log.entries.clear();
        return lines;
    }

    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    testing::RecordingLog log{/*expectNoDetails=*/true};
    // Twelve hours ahead lies outside the default countdown window, so a test that doesn't set the
    // time starts with nothing to count down.
    Instant now = kWakeUp - std::chrono::hours{12};
    // Declared last so that it is destroyed first, while the tray factory, store and log it was
    // built with still exist.
    std::unique_ptr<MenuBarItem> item;
};

struct VisibilityCase {
    const char* name;
    const char* showMenu;  // nullptr: absent
    std::int64_t secondsToWakeUp;
    bool visible;
    std::vector<std::string> lines;  // after the creation line
    QString label;
};

void PrintTo(const VisibilityCase& c, std::ostream* out) {
    *out << c.name;
}

class VisibilityTable : public MenuBarItemTest,
                        public ::testing::WithParamInterface<VisibilityCase> {};

// The creation line is the same in each row, so it is checked once and removed before the rest is
// compared with the table.
TEST_P(VisibilityTable, FirstTickShowsHidesAndLogs) {
    const VisibilityCase& c = GetParam();
    if (c.showMenu != nullptr) store.setText("showMenu", c.showMenu);
    secondsToWakeUp(c.secondsToWakeUp);
    start();

    std::vector<std::string> lines = takeLines();
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Created the item, stored position none");
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(item->isVisible(), c.visible);
    EXPECT_EQ(trays.created(), 1);
    EXPECT_EQ(trays.current()->accessibilityLabel, c.label);
    EXPECT_EQ(trays.current()->imageCount, 1);  // a hidden item still gets its content
}

// The default window runs from 8 hours to 3 hours before the wake-up. Exactly 8 * 3600 seconds
// counts and reads "08:00", while 3 * 3600 - 1 is one second past the end and doesn't. An unknown
// showMenu text acts as "always", so the item stays visible with nothing to count down.
INSTANTIATE_TEST_SUITE_P(
    , VisibilityTable,
    ::testing::Values(
        VisibilityCase{"absent_nothing", nullptr, 12 * 3600, true, {"Show Menu Item: Always, nothing to count down"}, "Dawnlet"},
        VisibilityCase{"always_counting", "always", 5 * 3600 + 1800, true,
                       {"Show Menu Item: Always, counting down, 05:30 to wake up"}, "05:30 until wake up"},
        VisibilityCase{"counting_at_window_start", "counting", 8 * 3600, true,
                       {"Show Menu Item: When counting down, counting down, 08:00 to wake up"},
                       "08:00 until wake up"},
        VisibilityCase{"counting_past_window_end", "counting", 3 * 3600 - 1, false,
                       {"Show Menu Item: When counting down, nothing to count down", "Hiding the item"},
                       "Dawnlet"},
        VisibilityCase{"unknown_text_nothing", "unexpected", 2 * 3600, true, {"Show Menu Item: Always, nothing to count down"},
                       "Dawnlet"}),
    [](const ::testing::TestParamInfo<VisibilityCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MenuBarItemTest, LogsTheSummaryOnlyWhenItChanges) {
    secondsToWakeUp(5 * 3600 + 3 * 60);
    start();
    secondsToWakeUp(5 * 3600 + 2 * 60);
    item->update();
    // The line keeps the time at which it was logged. A minute later the label reads 05:02, while
    // the summary without the time is unchanged.
    EXPECT_THAT(takeLines(), Contains("Show Menu Item: Always, counting down, 05:03 to wake up"));
    EXPECT_EQ(item->loggedCountdown(), "Always, counting down");
    EXPECT_EQ(trays.current()->accessibilityLabel, "05:02 until wake up");

    secondsToWakeUp(3 * 3600 - 1);
    // Of these two updates the first logs the change and the second finds the same summary, so
    // exactly one line is expected.
    item->update();
    item->update();
    EXPECT_THAT(takeLines(), ElementsAre("Show Menu Item: Always, nothing to count down"));
    EXPECT_EQ(trays.current()->accessibilityLabel, "Dawnlet");
    EXPECT_EQ(trays.created(), 1);  // badge to symbol on the same item
}

TEST_F(MenuBarItemTest, SaysOncePerStoredValueWhyTheListDoesNotDecode) {
    const std::string monthly = R"([{"selectedFrequency":"Monthly"}])";
    const std::string notJson = "[{";
    store.setBytes("schedules", monthly);
    start();
    item->update();
    item->update();
    EXPECT_THAT(takeLines(), Contains(R"(Can't read the stored schedules, counting none: Schedule 1: )"
                                      R"("selectedFrequency" must be "Daily", "Weekly" or "Once", found "Monthly")"));

    // Reads through takeLines(), so each call also clears the log and counts only the lines since
    // the call before.
    const auto undecodableLines = [this] {
        int count = 0;
        for (const std::string& line : takeLines()) count += line.starts_with("Can't read the stored schedules") ? 1 : 0;
        return count;
    };
    // Values already reported are remembered beyond the latest one: monthly was logged at the
    // start and stays quiet after notJson, and notJson stays quiet even after a readable list. One
    // added space makes a different stored value, which is reported again. Both updates of each
    // round together may log at most once.
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, int>>{
             {notJson, 1}, {monthly, 0}, {kDailyAtEight, 0}, {notJson, 0}, {notJson + " ", 1}}) {
        store.setBytes("schedules", stored);
        item->update();
        item->update();
        EXPECT_EQ(undecodableLines(), expected) << stored;
    }
}

TEST_F(MenuBarItemTest, HidesWhenTheCountdownEndsAndRecreatesWhenItBegins) {
    store.setText("showMenu", "counting");
    store.setNumber("NSStatusItem Preferred Position DawnletCountdown", 645);
    // Exactly 3 hours is still inside the window, so the item starts visible; one second less ends
    // the countdown.
    secondsToWakeUp(3 * 3600);
    start();
    QMenu* firstMenu = item->menu();
    ASSERT_EQ(trays.current()->menu, firstMenu);
    takeLines();

    secondsToWakeUp(3 * 3600 - 1);
    item->update();
    EXPECT_THAT(takeLines(), ElementsAre("Show Menu Item: When counting down, nothing to count down",
                                         "Hiding the item"));
    EXPECT_FALSE(item->isVisible());
    // Hiding copies the position to a key of the item's own, which survives if the tray drops its
    // key together with the status item.
    EXPECT_EQ(store.number("menuItemSavedPosition DawnletCountdown"), 645);

    // The tray lost the position meanwhile; the new item gets the saved one.
    store.remove("NSStatusItem Preferred Position DawnletCountdown");
    secondsToWakeUp(7 * 3600);
    item->update();
    EXPECT_THAT(takeLines(),
                ElementsAre("Show Menu Item: When counting down, counting down, 07:00 to wake up",
                            "Showing the item", "Created the item, stored position 645"));
    // Showing again builds a second status item instead of reviving the first, so image, label and
    // menu all have to be set anew.
    EXPECT_EQ(trays.created(), 2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(trays.current()->imageCount, 1);  // drawn in the same tick
    EXPECT_EQ(trays.current()->accessibilityLabel, "07:00 until wake up");
    EXPECT_NE(trays.current()->menu, nullptr);
    // The item may hand out a different menu after it is recreated, so the pointer is fetched
    // again and not compared with firstMenu.
    EXPECT_EQ(trays.current()->menu, item->menu());
}

TEST_F(MenuBarItemTest, RedrawsOnlyWhenTextOrProgressStepChanges) {
    // A 50-minute window, so that progress moves within one minute of text.
    store.setText("countdownStart", "0:50");
    store.setText("countdownEnd", "0:00");
    // 1497 seconds are 24 minutes 57 seconds, shown as 00:24 because part of a minute is dropped.
    // Progress is 1503 / 3000 = 0.501 and is rounded to the nearest step of 0.02, here 0.50.
    secondsToWakeUp(3000 - 1503);  // progress 0.501, text 00:24
    start();
    ASSERT_EQ(trays.imagesSet(), 1);

    // 1527 / 3000 = 0.509 is 25.45 steps and rounds to 25, again 0.50. With text and step
    // unchanged the tray gets no new image.
    secondsToWakeUp(3000 - 1527);  // progress 0.509, text 00:24: both step 0.5
    item->update();
    EXPECT_EQ(trays.imagesSet(), 1);

    // 0.511 is 25.55 steps and rounds to 26, which is 0.52. The text is still 00:24, so the step
    // alone causes this redraw.
    secondsToWakeUp(3000 - 1533);  // progress 0.511: step 0.52
    item->update();
    EXPECT_EQ(trays.imagesSet(), 2);

    secondsToWakeUp(3000 - 1533 - 60);  // same step, one minute less
    item->update();
    EXPECT_EQ(trays.imagesSet(), 3);
    EXPECT_EQ(trays.current()->accessibilityLabel, "00:23 until wake up");
}

TEST_F(MenuBarItemTest, RedrawsWhenThePaletteChanges) {
    start();
    ASSERT_EQ(trays.imagesSet(), 1);
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    // The redraw must follow from the palette change itself: there is no update() and the event
    // loop isn't run before the count is checked.
    QApplication::setPalette(dark);
    EXPECT_EQ(trays.imagesSet(), 2);
    // Puts back the palette shared with other tests, and as a second change it has to cause one
    // more redraw.
    QApplication::setPalette(original);
    EXPECT_EQ(trays.imagesSet(), 3);
}

TEST_F(MenuBarItemTest, MenuHasItsItemsAndEmitsTheRequests) {
    start();
    const QList<QAction*> actions = item->menu()->actions();
    // The indices below rely on this count, so a wrong one ends the test before they are used.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "About Dawnlet");
    EXPECT_EQ(actions[1], skipEntry(*item->menu()));
    EXPECT_EQ(actions[2]->text(), QString::fromUtf8("Settings\u2026"));
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), "Quit Dawnlet");
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // A spy records only signals sent after it is made, so the three come before the first
    // trigger. Settings is triggered twice to show that each trigger sends its own request.
    QSignalSpy about(item.get(), &MenuBarItem::aboutRequested);
    QSignalSpy settings(item.get(), &MenuBarItem::settingsRequested);
    QSignalSpy quit(item.get(), &MenuBarItem::quitRequested);
    actions[0]->trigger();
    actions[2]->trigger();
    actions[2]->trigger();
    actions[4]->trigger();
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(quit.count(), 1);
}

// The skip entry follows the store, whoever wrote it, and a skip that no
// longer holds leaves the store once.
TEST_F(MenuBarItemTest, TheSkipEntryFollowsTheStoreAndForgetsAStaleSkip) {
    start();
    QAction* entry = skipEntry(*item->menu());
    ASSERT_NE(entry, nullptr);
    // Sums up visibility, text and check mark in one string, so a single comparison covers the
    // three. A hidden entry gives "hidden" whatever its text.
    const auto shown = [entry] {
        return entry->isVisible() ? entry->text().toStdString() + (entry->isChecked() ? " [x]" : " [ ]") : "hidden";
    };
    EXPECT_EQ(shown(), "Skip Wake-Up on Wed 20:00 [ ]");

    // As dawnlet-status --skip-next writes it.
    store.setText("skippedWakeUp", "2026-12-16T20:00:00Z");
    item->update();
    EXPECT_EQ(shown(), "Skip Wake-Up on Wed 20:00 [x]");

    takeLines();
    // At the very moment of the wake-up it no longer counts as the next one, so the entry moves on
    // to Thursday. The stored skip names Wednesday 20:00, matches nothing ahead and is removed.
    now = kWakeUp;
    item->update();
    EXPECT_EQ(shown(), "Skip Wake-Up on Thu 20:00 [ ]");
    EXPECT_FALSE(store.text("skippedWakeUp"));
    EXPECT_THAT(takeLines(), Contains("Forgetting skippedWakeUp = 2026-12-16T20:00:00Z, no schedule wakes you then"));
    // The key is gone by now, so a second update has nothing to forget and must stay silent.
    item->update();
    EXPECT_THAT(takeLines(), IsEmpty());

    // With no schedules there is no wake-up to skip. The entry is hidden but stays in the menu, so
    // the pointer in entry remains usable.
    store.setBytes("schedules", "[]");
    item->update();
    EXPECT_EQ(shown(), "hidden");
}

TEST_F(MenuBarItemTest, TheMenusShortcutsWorkWhileItIsOpen) {
    start();
    QSignalSpy settings(item.get(), &MenuBarItem::settingsRequested);
    QSignalSpy quit(item.get(), &MenuBarItem::quitRequested);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The spies live through the whole loop, so these are running totals: the second row
        // expects one quit left over from the first.
        int settings;  // requests so far
        int quits;
        bool closes;  // as a click on an item does
    } cases[] = {
        {"Ctrl+Q quits", Qt::Key_Q, Qt::ControlModifier, 0, 1, true},
        {"Ctrl+, opens the settings", Qt::Key_Comma, Qt::ControlModifier, 1, 1, true},
        {"Q alone does nothing", Qt::Key_Q, Qt::NoModifier, 1, 1, false},
        {"Ctrl+W is no item's", Qt::Key_W, Qt::ControlModifier, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = item->menu();
        // popup() returns at once, where exec() would wait for the menu to close and the key could
        // never be sent.
        menu->popup(QPoint(20, 20));
        ASSERT_TRUE(menu->isVisible());
        QTest::keyClick(menu, c.key, c.modifiers);
        EXPECT_EQ(settings.count(), c.settings);
        EXPECT_EQ(quit.count(), c.quits);
        EXPECT_EQ(menu->isVisible(), !c.closes);
        // The rows whose key does nothing leave the menu open; closing it lets the next row begin
        // from a closed menu.
        menu->close();
    }
}

TEST_F(MenuBarItemTest, LogsThePositionOnceTheTrayHasPlacedTheItem) {
    // Set before start(), so the fake tray can report a place as soon as the item asks for one.
    trays.geometry = QRect(1520, 0, 46, 24);
    start();
    EXPECT_EQ(item->positionText(), "shown at x 1520, width 46");
    // The text is available at once, but the log line may come later from the event loop. qWaitFor
    // runs the loop until the line appears and gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return log.count("The item is shown at x 1520, width 46") > 0;
        },
        5000));
}

TEST(PositionDescription, SaysWhenTheTrayReportsNoPlace) {
    // Only x and width enter the text; y 5 and height 22 are left out. A negative x, as on a
    // screen to the left of the main one, is printed unchanged.
    const testing::FakeStatusItem placed(true, QRect(-3, 5, 22, 22));
    EXPECT_EQ(positionDescription(placed), "shown at x -3, width 22");
    const testing::FakeStatusItem unplaced(true, std::nullopt);
    EXPECT_EQ(positionDescription(unplaced), "shown, without a window");
}

// --- key housekeeping at creation ---------------------------------------

constexpr const char* kPreferred = "NSStatusItem Preferred Position DawnletCountdown";
constexpr const char* kSaved = "menuItemSavedPosition DawnletCountdown";

// A position of exactly 1 is removed from both keys before the position is read, so the creation
// line says "none" and the saved 1 isn't restored either.
TEST_F(MenuBarItemTest, ForgetsPositionsOfOneSetByEarlierBuilds) {
    store.setNumber(kPreferred, 1.0);
    store.setNumber(kSaved, 1.0);
    start();
    const std::vector<std::string> lines = takeLines();
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0], std::string("Forgetting ") + kPreferred + " = 1.0, set by earlier builds");
    EXPECT_EQ(lines[1], std::string("Forgetting ") + kSaved + " = 1.0, set by earlier builds");
    EXPECT_EQ(lines[2], "Created the item, stored position none");
    EXPECT_FALSE(store.text(kPreferred));
    EXPECT_FALSE(store.text(kSaved));
}

// Only the value 1 is cleared away: 1.5 stays and is used. A saved value that isn't a number is
// left as it is.
TEST_F(MenuBarItemTest, KeepsOtherPositions) {
    store.setNumber(kPreferred, 1.5);
    store.setText(kSaved, "left");
    start();
    EXPECT_EQ(takeLines().front(), "Created the item, stored position 1.5");
    EXPECT_EQ(store.number(kPreferred), 1.5);
    EXPECT_EQ(store.text(kSaved), "left");
}

// With no preferred position the saved one is copied over before the item is created, and the copy
// stays for the next time.
TEST_F(MenuBarItemTest, RestoresTheSavedPosition) {
    store.setNumber(kSaved, 812);
    start();
    EXPECT_EQ(takeLines().front(), "Created the item, stored position 812");
    EXPECT_EQ(store.number(kPreferred), 812);
    EXPECT_EQ(store.number(kSaved), 812);
}

// The keys go whatever their value or type: false, 0 and "no" alike, with false logged as 0. They
// are stored here in the reverse of the expected order, so the log has to follow an order of its
// own and not that of writing. The position 305 isn't touched.
TEST_F(MenuBarItemTest, ForgetsEveryVisibilityKeyInOrder) {
    store.setFlag("NSStatusItem VisibleCC DawnletCountdown", false);
    store.setNumber("NSStatusItem Visible DawnletCountdown", 0);
    store.setText("NSStatusItem Visible Item-0", "no");
    store.setNumber(kPreferred, 305);
    start();
    const std::vector<std::string> lines = takeLines();
    ASSERT_GE(lines.size(), 4U);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                ElementsAre("Forgetting NSStatusItem Visible Item-0 = no",
                            "Forgetting NSStatusItem Visible DawnletCountdown = 0",
                            "Forgetting NSStatusItem VisibleCC DawnletCountdown = 0",
                            "Created the item, stored position 305"));
    // Looks through the whole store, so a visibility key left behind under another name would fail
    // too.
    for (const auto& [key, value] : store.entries()) {
        EXPECT_THAT(key, Not(::testing::HasSubstr("Visible")));
    }
}

// Line breaks and control characters are written as escapes, so a stored text can't start what
// looks like a new log line. The creation line has to do the same for a position that is text.
TEST_F(MenuBarItemTest, QuotesStoredValuesOnOneLine) {
    store.setText("NSStatusItem Visible Item-0", "no\n2026-12-16 Quit\x01");
    store.setText(kPreferred, "left\r\nQuit");
    start();
    const std::vector<std::string> lines = takeLines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "Forgetting NSStatusItem Visible Item-0 = no\\n2026-12-16 Quit\\x01");
    EXPECT_EQ(lines[1], "Created the item, stored position left\\r\\nQuit");
}

TEST_F(MenuBarItemTest, ShowsAnItemThatWasCreatedHidden) {
    // The fake tray now hands out an item that is hidden from the start. With showMenu absent it
    // should be visible, so the item has to show it and log that first.
    trays.createHidden = true;
    start();
    EXPECT_EQ(takeLines().front(), "The item was created hidden, showing it");
    EXPECT_TRUE(item->isVisible());
}

// Twelve hours ahead and set to "counting", the item is hidden from its first update. Its name and
// countdown summary must be available all the same.
TEST_F(MenuBarItemTest, OffersWhatTheStatusLineNeeds) {
    store.setText("showMenu", "counting");
    start();
    EXPECT_EQ(item->autosaveName(), "DawnletCountdown");
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(item->loggedCountdown(), "When counting down, nothing to count down");
}

}  // namespace
}  // namespace dawnlet
