/*
 * Tests the settings form as a whole: it is opened over a store, worked through its widgets,
 * menus, keys and accessible interfaces, and judged by what it shows and what it has stored. The
 * list is loaded when the form is first shown, an edit writes the list back, and bytes that do not
 * decode are offered to a keeper before they are written over. The store counts writes and lets a
 * test change values behind the form's back, and the clock follows a member a test can set. One
 * test uses a real settings file instead.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QMainWindow>
#include <QScrollBar>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "platform/store/qsettings_store.h"
#include "platform/store/settings_store.h"
#include "settings/date_time_fields.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/row_controls.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"
#include "settings/scheduler_view.h"
#include "settings/skip_line.h"
#include "settings/toggle_switch.h"
#include "support/memory_settings_store.h"
#include "support/temporary_folder.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

using testing::utcInstant;

// Counts the list's writes and can look at the store at the moment of each.
class WatchedStore final : public SettingsStore {
public:
    // Reads are passed on uncounted, since only writes matter to the tests.
    [[nodiscard]] std::optional<std::string> text(std::string_view key) const override { return inner.text(key); }
    [[nodiscard]] std::optional<std::string> bytes(std::string_view key) const override { return inner.bytes(key); }
    [[nodiscard]] std::optional<double> number(std::string_view key) const override { return inner.number(key); }
    // Counts calls, not changes: writing the same value again raises the count too, which is how a
    // needless write is found.
    void setText(std::string_view key, std::string_view value) override {
        ++textWrites;
        inner.setText(key, value);
    }
    void setBytes(std::string_view key, std::string_view value) override {
        ++listWrites;
        inner.setBytes(key, value);
    }
    // Numbers and removals are passed on without counting.
    void setNumber(std::string_view key, double value) override { inner.setNumber(key, value); }
    void remove(std::string_view key) override { inner.remove(key); }
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> entries() const override { return inner.entries(); }

    // Open to the tests: what is written here directly is not counted and stands for another
    // writer.
    testing::MemorySettingsStore inner;
    int listWrites = 0;
    int textWrites = 0;
};

constexpr std::string_view kSchedulesKey = keys::schedules.name;

class Form : public ::testing::Test {
protected:
    // The clock reads now_ at each call, so a test moves time on by assigning to it. The calendar
    // is UTC, which keeps the results apart from the machine's time zone.
    Form() : clock_{[this] { return now_; }, [] { return Calendar::utc(); }} {}

    // Replaces the view of an earlier call, whose reference must not be used after that. Events
    // are not processed here, so a test that measures the layout does that itself.
    SchedulerView& open(SchedulerOptions options = {}) {
        view_ = std::make_unique<SchedulerView>(store_, clock_, std::move(options));
        view_->show();
        return *view_;
    }
    // Opens the form with a keeper that takes every undecodable list handed
    // over, noting it in kept_ and what the store held then in storedWhenKept_.
    SchedulerView& openKeeping() {
        // Returning true says the bytes are kept, which allows the form to write over them.
        return open({.keepUndecodable = [this](const std::string& bytes) {
            kept_.push_back(bytes);
            storedWhenKept_ = store_.bytes(kSchedulesKey);
            return true;
        }});
    }
    // Goes past the counters, so listWrites holds only what the form wrote.
    void storeList(std::string_view bytes) { store_.inner.setBytes(kSchedulesKey, bytes); }
    void storeList(const std::vector<ScheduleParameters>& list) { storeList(encodeSchedules(list)); }
    // Decodes what is in the store and not what the view holds, so an edit that was never written
    // does not pass.
    [[nodiscard]] std::vector<ScheduleParameters> storedList() const {
        return decodeSchedules(store_.bytes(kSchedulesKey), now_, Calendar::utc());
    }
    // Hours repeat after 24 schedules; the ids tell them apart.
    [[nodiscard]] static std::vector<ScheduleParameters> dailies(int count) {
        std::vector<ScheduleParameters> list(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            list[static_cast<std::size_t>(i)].id = Uuid::random();
            list[static_cast<std::size_t>(i)].time = {i % 24, 0};
        }
        return list;
    }

    Instant now_ = utcInstant(2026, 3, 10, 10, 0);
    WatchedStore store_;
    TimeSource clock_;
    std::unique_ptr<SchedulerView> view_;
    std::vector<std::string> kept_;
    // Empty until the keeper is called, so it also tells whether that happened.
    std::optional<std::string> storedWhenKept_;
};

// The width is 20 + 480 + 20. The box grows by 42 a row from the fourth schedule to the tenth, and
// from the eleventh on the scroll bar shows instead.
TEST_F(Form, IsExactlyFiveHundredTwentyWideAndGrowsWithTheListBox) {
    const struct {
        int count;
        int boxHeight;
    } cases[] = {{0, 168}, {4, 210}, {10, 462}, {11, 462}};
    for (const auto& c : cases) {
        storeList(dailies(c.count));
        SchedulerView& view = open();
        QApplication::processEvents();
        EXPECT_EQ(view.width(), 520);
        EXPECT_EQ(view.list()->geometry(), QRect(20, 20, 480, c.boxHeight)) << c.count;
        EXPECT_EQ(view.list()->scrollBar()->isVisibleTo(&view), c.count > 10);
        // Label and switch share the last row and either may reach lower, so the lower one counts.
        const int lastRowBottom =
            std::max(view.reminderSwitch()->geometry().bottom(), view.reminderLabel()->geometry().bottom());
        // QRect's bottom() is the last pixel inside, so + 1 gives the edge, and 22 is the margin
        // under it.
        EXPECT_EQ(view.height(), lastRowBottom + 1 + 22) << c.count;
        // Without a coming wake-up the grid starts with the countdown row.
        const int boxBottom = 20 + c.boxHeight;
        const int countdownTop = view.countdownStartField()->mapTo(&view, QPoint(0, 0)).y();
        // The line about the next wake-up needs a schedule that is due, so the empty list has
        // none.
        EXPECT_EQ(view.nextWakeUpLabel()->isVisibleTo(&view), c.count > 0);
        if (c.count == 0) {
            // For the empty box the grid starts at 20 + 168 + 20 = 208; the field may sit up to 5
            // pixels lower in its row.
            EXPECT_LT(countdownTop - (boxBottom + 20), 6);
        } else {
            // Here the label's height and another gap of 20 come first, with the same 6 pixels of
            // leeway.
            EXPECT_GT(countdownTop, boxBottom + 20 + 20 + view.nextWakeUpLabel()->height() - 6);
        }
    }
}

TEST_F(Form, LoadsOnceWhenShownAndRewritesOnlyANonEmptyList) {
    // The older stored form: times as seconds since 2001.
    storeList(R"([{"selectedFrequency":"Daily","selectedTime":600000000}])");
    // Built but not shown: a form nobody opens must neither load nor write.
    SchedulerView view(store_, clock_);
    EXPECT_FALSE(view.hasLoaded());
    EXPECT_EQ(store_.listWrites, 0);
    view.show();
    EXPECT_TRUE(view.hasLoaded());
    // Loading writes the list back in the present form, which the keys looked for below show.
    ASSERT_EQ(store_.listWrites, 1);
    const auto rewritten = nlohmann::json::parse(*store_.bytes(kSchedulesKey));
    EXPECT_TRUE(rewritten[0].contains("time"));
    EXPECT_FALSE(rewritten[0].contains("selectedTime"));
    view.hide();
    view.show();
    // Showing the form again does not load again, which would write a second time.
    EXPECT_EQ(store_.listWrites, 1);

    // Nothing stored and a stored empty list are both left alone: there is nothing to bring into
    // the present form.
    for (const std::optional<std::string_view> stored : {std::optional<std::string_view>{}, {"[]"}}) {
        WatchedStore fresh;
        if (stored) fresh.inner.setBytes(kSchedulesKey, *stored);
        SchedulerView empty(fresh, clock_);
        empty.show();
        EXPECT_EQ(fresh.listWrites, 0);
    }
}

TEST_F(Form, UndecodableBytesAreHandedOverOnceRightBeforeTheFirstWrite) {
    storeList("[{oops");
    SchedulerView& view = openKeeping();
    // Opening is no reason to hand the bytes over, because nothing replaces them yet.
    EXPECT_TRUE(kept_.empty());
    EXPECT_EQ(store_.listWrites, 0);
    view.list()->addSchedule();
    ASSERT_EQ(kept_, std::vector<std::string>{"[{oops"});
    // The store still held the old bytes when the keeper ran; keeping them after the write would
    // be too late.
    EXPECT_EQ(storedWhenKept_, "[{oops");
    EXPECT_EQ(storedList().size(), 1U);
    view.list()->addSchedule();
    // By the second add the store holds the form's own list, so there is nothing left to keep.
    EXPECT_EQ(kept_.size(), 1U);

    // Empty bytes, an empty list and a row that gives only its frequency count as readable, so the
    // keeper is not called.
    for (const std::string_view readable : {"", "[]", R"([{"selectedFrequency":"Weekly"}])"}) {
        WatchedStore fresh;
        fresh.inner.setBytes(kSchedulesKey, readable);
        int calls = 0;
        SchedulerView other(fresh, clock_, {.keepUndecodable = [&](const std::string&) {
                                                ++calls;
                                                return true;
                                            }});
        other.show();
        other.list()->addSchedule();
        EXPECT_EQ(calls, 0) << readable;
    }
}

TEST_F(Form, AHandEditWhileOpenThatDoesNotDecodeIsKeptBeforeTheNextWrite) {
    storeList(dailies(2));
    SchedulerView& view = openKeeping();
    // Writes a list that decodes over another that does, without asking the keeper.
    view.list()->addSchedule();
    EXPECT_TRUE(kept_.empty());

    // Another writer, such as an editor, while the window is open.
    store_.inner.setBytes(kSchedulesKey, "[{oops");
    // The form has to look at the bytes in the store right before it writes; those it loaded were
    // fine.
    view.list()->addSchedule();
    ASSERT_EQ(kept_, std::vector<std::string>{"[{oops"});
    EXPECT_EQ(storedWhenKept_, "[{oops");
    // The form's own list is what gets stored: 2 loaded and 2 added.
    EXPECT_EQ(storedList().size(), 4U);

    // A hand edit that decodes is the user's to lose by editing in the form.
    storeList(dailies(1));
    view.list()->addSchedule();
    EXPECT_EQ(kept_.size(), 1U);
    // The edited list of one is replaced, not merged: the form's 4 and the new one make 5.
    EXPECT_EQ(storedList().size(), 5U);
}

TEST_F(Form, UndecodableBytesThatCannotBeKeptAreNotWrittenOver) {
    storeList("[{oops");
    int asked = 0;
    // Captured by reference, so the same keeper can refuse first and agree later.
    bool canKeep = false;
    SchedulerView& view = open({.keepUndecodable = [&](const std::string&) {
        ++asked;
        return canKeep;
    }});
    // The write is given up when the keeper refuses, but the new row stays in the form.
    view.list()->addSchedule();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store_.bytes(kSchedulesKey), "[{oops");
    EXPECT_EQ(store_.listWrites, 0);

    // Once there is room again, the next change keeps them and is stored.
    canKeep = true;
    view.list()->addSchedule();
    EXPECT_EQ(asked, 2);
    // Both added rows arrive, the one whose write was given up included.
    EXPECT_EQ(storedList().size(), 2U);
}

// Read as binary, so the text compares byte for byte. A file that cannot be opened gives an empty
// text.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FormOverAFile, AListTypedAsPlainTextIsReadOrKeptAsideBeforeItIsWrittenOver) {
    const std::string daily = R"([{"selectedFrequency":"Daily","time":{"hour":6,"minute":45}}])";
    // Well formed JSON, but with a frequency the decoder does not take, so the list as a whole
    // counts as unreadable.
    const std::string monthly = R"([{"selectedFrequency":"Monthly","time":{"hour":6,"minute":45}}])";
    std::string quoted;
    // Puts a backslash before each quote, so that the JSON can stand inside a quoted value of the
    // settings file.
    for (const char c : daily) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    const struct {
        const char* what;
        std::string line;
        std::size_t rows;
        // The bytes the keeper must get: the list itself, without the wrapping of the file. Empty
        // where the list can be read.
        std::optional<std::string> kept;
    } cases[] = {
        {"a quoted text", "schedules=\"" + quoted + "\"", 1, std::nullopt},
        {"a byte string without escapes", "schedules=@ByteArray(" + daily + ")", 1, std::nullopt},
        {"the same with blanks and quotes around", "schedules = \"@ByteArray(" + daily + ")\" ", 1, std::nullopt},
        {"an unreadable one without escapes", "schedules=@ByteArray(" + monthly + ")", 0, monthly},
        {"an unreadable plain text", "schedules=[{oops, \"x\"}]", 0, "[{oops, \"x\"}]"},
    };
    const Instant now = utcInstant(2026, 3, 10, 10, 0);
    const TimeSource clock{[now] { return now; }, [] { return Calendar::utc(); }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryFolder folder;
        const std::filesystem::path file = folder.path() / "Dawnlet.conf";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a store opens it.
        std::ofstream(file, std::ios::binary) << "[General]\n" << c.line << "\nshowMenu=always\n";
        QSettingsStore store(file);
        // The reader of all settings has to see the same rows as the form does.
        EXPECT_EQ(decodeSchedules(readStoredSettings(store).schedules, now, Calendar::utc()).size(), c.rows);

        std::vector<std::string> kept;
        std::string fileWhenKept;
        SchedulerView view(store, clock, {.keepUndecodable = [&](const std::string& bytes) {
                                              kept.push_back(bytes);
                                              // Takes the file as it is at the moment of keeping,
                                              // to compare with the line typed.
                                              fileWhenKept = fileText(file);
                                              return true;
                                          }});
        view.show();
        EXPECT_EQ(view.list()->schedules().size(), c.rows);
        view.list()->addSchedule();
        if (c.kept) {
            EXPECT_EQ(kept, std::vector<std::string>{*c.kept});
            EXPECT_NE(fileWhenKept.find(c.line), std::string::npos) << "kept after the file was written over";
        } else {
            EXPECT_TRUE(kept.empty());
        }
        // A second store on the same file reads what reached the disk, not what the first one
        // still holds.
        EXPECT_EQ(decodeSchedules(QSettingsStore(file).bytes(kSchedulesKey), now, Calendar::utc()).size(), c.rows + 1);
    }
}

// As text, so a failed comparison prints ids that can be read.
std::vector<std::string> idsOf(const std::vector<ScheduleParameters>& schedules) {
    std::vector<std::string> ids;
    for (const ScheduleParameters& schedule : schedules) ids.push_back(schedule.id.toString());
    return ids;
}

// The rows' ids from the top down, by where each row goes.
std::vector<std::string> rowIdsOnScreen(ScheduleListBox& list) {
    // Works on a copy, so sorting leaves the box alone. It sorts by the place a row is heading
    // for, since a row still sliding would give a false order; the stable sort keeps rows with
    // equal places in the box's order.
    auto rows = list.rowsInOrder();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScheduleListRow* a, const ScheduleListRow* b) { return a->targetY() < b->targetY(); });
    std::vector<std::string> ids;
    for (const ScheduleListRow* row : rows) ids.push_back(row->id().toString());
    return ids;
}

TEST_F(Form, EveryListOperationIsStoredAndAnEditTouchesOnlyItsRow) {
    const auto five = dailies(5);
    storeList(five);
    SchedulerView& view = open();
    ScheduleListBox& list = *view.list();
    // The row widgets as pointers, to show later that an edit did not build them anew.
    const auto rowsBefore = list.rowsInOrder();

    // A weekday click: one write, the same row widgets, the new set stored.
    ScheduleRow* second = list.rowFor(five[1].id)->row();
    second->frequencyMenu()->choices()->actions()[1]->trigger();
    // The new weekly row had no day chosen, so one click leaves Sunday alone in the set.
    QTest::mouseClick(second->weekdayPicker()->cell(Weekday::sunday), Qt::LeftButton);
    EXPECT_EQ(storedList()[1].frequency, Frequency::weekly);
    EXPECT_EQ(storedList()[1].weekdays, (WeekdaySet{Weekday::sunday}));
    EXPECT_EQ(list.rowsInOrder(), rowsBefore);

    list.duplicateSchedule(five[2].id);
    auto stored = storedList();
    ASSERT_EQ(stored.size(), 6U);
    EXPECT_NE(stored[3].id, five[2].id);
    // The duplicate of row 2 sits at 3, with a new id and the same time.
    EXPECT_EQ(stored[3].time, five[2].time);
    EXPECT_EQ(rowIdsOnScreen(list), idsOf(stored));

    const int writes = store_.listWrites;
    // The first row up and the last row down have nowhere to go, so neither may cause a write.
    list.moveSchedule(stored[0].id, -1);
    list.moveSchedule(stored[5].id, +1);
    EXPECT_EQ(store_.listWrites, writes);
    list.moveSchedule(stored[1].id, +1);
    // Compared with the list read before the move: rows 1 and 2 have changed places.
    EXPECT_EQ(storedList()[2].id, stored[1].id);
    EXPECT_EQ(storedList()[1].id, stored[2].id);
    EXPECT_EQ(rowIdsOnScreen(list), idsOf(storedList()));

    list.deleteSchedule(storedList()[2].id);  // between two rows
    EXPECT_EQ(rowIdsOnScreen(list), idsOf(storedList()));
    // The loop runs over the list as read once at its start, so deleting from the store does not
    // disturb it.
    for (const auto& schedule : storedList()) {
        list.deleteSchedule(schedule.id);
        EXPECT_EQ(rowIdsOnScreen(list), idsOf(storedList()));
    }
    // Deleting the last schedule stores an empty list; the key is not removed.
    EXPECT_EQ(store_.bytes(kSchedulesKey), "[]");
}

TEST_F(Form, ARowSwitchedToOnceStoresTheNextDayItsTimeLiesAhead) {
    // Half past two splits the five rows: 00:00, 01:00 and 02:00 are over and get the 11th, 03:00
    // and 04:00 still get the 10th.
    now_ = utcInstant(2026, 3, 10, 2, 30);
    const auto five = dailies(5);  // 00:00 to 04:00
    storeList(five);
    SchedulerView& view = open();
    for (std::size_t i = 0; i < five.size(); ++i) {
        // Entry 2 of the menu is the one for a single date, as the next check confirms.
        view.list()->rowFor(five[i].id)->row()->frequencyMenu()->choices()->actions()[2]->trigger();
        EXPECT_EQ(storedList()[i].frequency, Frequency::once);
        EXPECT_EQ(storedList()[i].date, nextOccurrenceDate(five[i].time, now_, Calendar::utc())) << i;
    }
}

TEST_F(Form, ContextMenuOffersDuplicateThenDeleteAndTheAssistiveMovesWork) {
    const auto four = dailies(4);
    storeList(four);
    SchedulerView& view = open();
    ScheduleListRow* row = view.list()->rowFor(four[1].id);
    // Made without a parent, so the test owns the menu, which must outlast the row its last entry
    // deletes.
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    const auto actions = menu->actions();
    // The separator counts as an action, which makes three.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Duplicate"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Delete"));
    actions[2]->trigger();
    EXPECT_EQ(storedList().size(), 3U);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(view.list()->rowFor(four[2].id));
    ASSERT_NE(access, nullptr);
    QAccessibleActionInterface* actionsOf = access->actionInterface();
    ASSERT_NE(actionsOf, nullptr);
    EXPECT_TRUE(actionsOf->actionNames().contains(QStringLiteral("Move Up")));
    EXPECT_TRUE(actionsOf->actionNames().contains(QStringLiteral("Move Down")));
    // Goes through the interface a screen reader uses. With row 1 deleted, row 2 stood second and
    // now comes first.
    actionsOf->doAction(QStringLiteral("Move Up"));
    EXPECT_EQ(storedList()[0].id, four[2].id);

    // The keyboard's way: Alt+Down in a focused control of the row.
    QTest::keyClick(view.list()->rowFor(four[2].id)->row()->enabledSwitch(), Qt::Key_Down, Qt::AltModifier);
    // One slot down again from the top, so the key reached the row although the switch had the
    // focus.
    EXPECT_EQ(storedList()[1].id, four[2].id);
}

TEST_F(Form, DayCellsAndSwitchesSpeakTheirNamesAndState) {
    ScheduleParameters weekly;
    weekly.id = Uuid::random();
    weekly.frequency = Frequency::weekly;
    weekly.weekdays = {Weekday::monday};
    storeList(std::vector{weekly});
    SchedulerView& view = open();
    ScheduleRow* row = view.list()->rowFor(weekly.id)->row();
    for (Weekday day : {Weekday::monday, Weekday::tuesday}) {
        QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(row->weekdayPicker()->cell(day));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), englishDayName(day));
        // The chosen day must be heard and not only seen, so the state is checked for a day in the
        // set and for one outside it.
        EXPECT_EQ(cell->state().selected, day == Weekday::monday);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row->enabledSwitch())->text(QAccessible::Name),
              QStringLiteral("Enabled"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.menuItemGroup())->text(QAccessible::Name),
              QStringLiteral("Show Menu Item"));

    // Space toggles a focused cell and a focused switch.
    QTest::keyClick(row->weekdayPicker()->cell(Weekday::tuesday), Qt::Key_Space);
    // Tuesday joins Monday; the day chosen before is not replaced.
    EXPECT_EQ(storedList()[0].weekdays, (WeekdaySet{Weekday::monday, Weekday::tuesday}));
    QTest::keyClick(row->enabledSwitch(), Qt::Key_Space);
    EXPECT_FALSE(storedList()[0].isEnabled);
    // Switching the schedule off leaves its days as they were.
    EXPECT_EQ(storedList()[0].weekdays, (WeekdaySet{Weekday::monday, Weekday::tuesday}));
}

TEST_F(Form, DayCellsRunFromMondayToSunday) {
    ScheduleParameters weekly;
    weekly.id = Uuid::random();
    weekly.frequency = Frequency::weekly;
    storeList(std::vector{weekly});
    SchedulerView& view = open();
    const WeekdayPicker* picker = view.list()->rowFor(weekly.id)->row()->weekdayPicker();
    // Starts at 1 because each cell is compared with the one before it.
    for (std::size_t i = 1; i < kAllWeekdays.size(); ++i) {
        EXPECT_GT(picker->cell(kAllWeekdays[i])->x(), picker->cell(kAllWeekdays[i - 1])->x())
            << textValue(kAllWeekdays[i]);
    }
}

TEST_F(Form, TabReachesEveryControl) {
    ScheduleParameters once;
    once.id = Uuid::random();
    once.frequency = Frequency::once;
    storeList(std::vector{once});
    SchedulerView& view = open();
    // The new row has another frequency than the first, so the Tab key has to pass two kinds of
    // row.
    view.list()->addSchedule();
    view.activateWindow();
    // Keyboard focus needs an active window, or focusWidget() would have nothing to return.
    QApplication::setActiveWindow(&view);
    ScheduleRow* first = view.list()->rowFor(once.id)->row();
    first->frequencyMenu()->setFocus();
    std::vector<QWidget*> reached;
    // More presses than the form has stops, so the focus comes round even if the order does not
    // start at the top.
    for (int i = 0; i < 60; ++i) {
        // Noted before the key is pressed, so the control it starts from counts as reached.
        reached.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    auto wasReached = [&](QWidget* widget) {
        return std::any_of(reached.begin(), reached.end(), [widget](QWidget* focused) {
            // Some controls are made of several widgets and the focus lies on one inside, so a
            // focused child counts for its parent.
            return focused == widget || (focused && widget->isAncestorOf(focused));
        });
    };
    ScheduleRow* added = view.list()->rowsInOrder().back()->row();
    for (QWidget* control : std::initializer_list<QWidget*>{
             first->dateField()->editor(), first->timeField()->editor(), first->enabledSwitch(),
             added->frequencyMenu(), added->enabledSwitch(), view.list()->addRow()->button(),
             view.countdownStartField()->editor(), view.countdownEndField()->editor(), view.alwaysButton(),
             view.countingButton(), view.reminderSwitch()}) {
        EXPECT_TRUE(wasReached(control)) << control->metaObject()->className();
    }
}

TEST_F(Form, BoundsShowTheirValueAndAreStoredInTwoDigitsOnlyWhenEdited) {
    store_.inner.setText(keys::countdownStart.name, "7:5");
    store_.inner.setText(keys::countdownEnd.name, "soon");
    SchedulerView& view = open();
    view.refresh();
    // A bound without leading zeros is read as it was meant, 07:05.
    EXPECT_EQ(view.countdownStartField()->time(), (TimeOfDay{7, 5}));
    // A text that is no time shows 03:00 instead.
    EXPECT_EQ(view.countdownEndField()->time(), (TimeOfDay{3, 0}));
    // Neither opening nor refreshing tidies the stored texts, odd as they are.
    EXPECT_EQ(store_.textWrites, 0);
    view.countdownStartField()->editor()->setTime(QTime(7, 6));
    EXPECT_EQ(store_.text(keys::countdownStart.name), "07:06");
    // Editing one bound does not write the other.
    EXPECT_EQ(store_.text(keys::countdownEnd.name), "soon");
}

TEST_F(Form, RadioClicksStoreTheirChoiceEachTime) {
    store_.inner.setText(keys::showMenu.name, "sometimes");
    SchedulerView& view = open();
    // A stored text that is no choice shows as this one.
    EXPECT_TRUE(view.alwaysButton()->isChecked());
    // On already, but what is stored is no choice: the click stores one.
    QTest::mouseClick(view.alwaysButton(), Qt::LeftButton);
    // The button did not change its state, so the click itself has to cause the write.
    EXPECT_EQ(store_.text(keys::showMenu.name), "always");
    QTest::mouseClick(view.countingButton(), Qt::LeftButton);
    EXPECT_EQ(store_.text(keys::showMenu.name), "counting");
    // The choice stored already is not written again: the file keeps its bytes.
    const int writes = store_.textWrites;
    QTest::mouseClick(view.countingButton(), Qt::LeftButton);
    EXPECT_EQ(store_.text(keys::showMenu.name), "counting");
    // Needs a look at the stored text before writing, as the click alone would write again.
    EXPECT_EQ(store_.textWrites, writes);
    EXPECT_TRUE(view.countingButton()->isChecked());
    EXPECT_FALSE(view.alwaysButton()->isChecked());
}

TEST_F(Form, PreviewCountsFromTheMinuteStartAndTheRowFollowsTheSchedules) {
    ScheduleParameters eight;
    eight.id = Uuid::random();
    eight.time = {8, 0};
    storeList(std::vector{eight});
    now_ = utcInstant(2026, 3, 10, 7, 58, 30);
    SchedulerView& view = open();
    EXPECT_TRUE(view.nextWakeUpLabel()->isVisibleTo(&view));
    // From 07:58:30 it is a minute and a half to 08:00, but the count runs from 07:58:00 and gives
    // two minutes.
    EXPECT_EQ(view.preview()->accessibleName(), QStringLiteral("00:02 until wake up"));
    EXPECT_FALSE(view.preview()->pixmap().isNull());
    // Two milliseconds into the minute, as a timer that fires a little late would find it.
    now_ = utcInstant(2026, 3, 10, 7, 59, 0) + std::chrono::milliseconds{2};
    // Called directly, which spares the test waiting for the real minute to turn.
    view.minuteStarted();
    EXPECT_EQ(view.preview()->accessibleName(), QStringLiteral("00:01 until wake up"));

    QTest::mouseClick(view.list()->rowFor(eight.id)->row()->enabledSwitch(), Qt::LeftButton);
    // With its only schedule switched off nothing is coming, so the line goes.
    EXPECT_FALSE(view.nextWakeUpLabel()->isVisibleTo(&view));
}

TEST_F(Form, ASkippedWakeUpHasItsLineUntilDontSkip) {
    ScheduleParameters eight;
    eight.id = Uuid::random();
    eight.time = {8, 0};
    storeList(std::vector{eight});
    // The stored instant is exactly the wake-up due next, today at 08:00.
    store_.inner.setText(keys::skippedWakeUp.name, "2026-03-10T08:00:00Z");
    now_ = utcInstant(2026, 3, 10, 7, 58, 30);
    SchedulerView& view = open();
    ASSERT_TRUE(view.skipLine()->isVisibleTo(&view));
    EXPECT_EQ(view.skipLine()->label()->text(), QStringLiteral("Skipping Tue 10 Mar at 08:00"));
    // The preview counts to the day after, as the tray does.
    EXPECT_EQ(view.preview()->accessibleName(), QStringLiteral("24:02 until wake up"));

    QTest::mouseClick(view.skipLine()->button(), Qt::LeftButton);
    // The key is removed and not set to an empty text.
    EXPECT_FALSE(store_.text(keys::skippedWakeUp.name));
    EXPECT_FALSE(view.skipLine()->isVisibleTo(&view));
    // With the skip gone, today's wake-up counts again without waiting for the next minute.
    EXPECT_EQ(view.preview()->accessibleName(), QStringLiteral("00:02 until wake up"));
}

TEST_F(Form, AnotherWritersChangeShowsWithinASecond) {
    SchedulerView& view = open();
    // Written past the form, and the store passes on no notice, so the form has to look again by
    // itself.
    store_.inner.setText(keys::countdownStart.name, "09:15");
    store_.inner.setText(keys::showMenu.name, "counting");
    // Half a second more than promised, for slow machines. The parentheses keep the comma in the
    // braces from splitting the macro's arguments.
    QTRY_VERIFY_WITH_TIMEOUT(view.countdownStartField()->time() == (TimeOfDay{9, 15}), 1500);
    // Not waited for: the look that brought the time must have brought this choice too.
    EXPECT_TRUE(view.countingButton()->isChecked());
}

TEST_F(Form, LightAndDarkRecolourTheFormTheBoxAndTheFields) {
    SchedulerView& view = open();
    const QPalette light = view.palette();
    // Renders the form afresh at each call, so colours are compared as painted and not as set.
    auto colourAt = [&view](QPoint point) { return view.grab().toImage().pixelColor(point).rgb(); };
    const QPoint formCorner(2, 2);
    // In an empty box 168 high the plus row takes the top 42, so a point 150 down lies on bare
    // background.
    const QPoint insideBox = view.list()->geometry().topLeft() + QPoint(100, 150);
    // One pixel in from the field's left edge, clear of its text.
    const QPoint startField = view.countdownStartField()->mapTo(&view, QPoint(1, 11));
    EXPECT_EQ(colourAt(formCorner), formBackground(light).rgb());
    EXPECT_EQ(colourAt(insideBox), listBackground(light).rgb());
    EXPECT_EQ(colourAt(startField), listBackground(light).rgb());

    QPalette dark = light;
    // Only the window's two colours change, so the form must tell dark from light by these.
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    view.setPalette(dark);
    EXPECT_EQ(colourAt(formCorner), formBackground(dark).rgb());
    // Without this the checks could pass with the same colour in both modes.
    EXPECT_NE(formBackground(dark), formBackground(light));
    EXPECT_EQ(colourAt(insideBox), listBackground(dark).rgb());
    EXPECT_EQ(colourAt(startField), listBackground(dark).rgb());
}

TEST_F(Form, ReminderSwitchIsTheLastRowOffUntilSwitchedAndStoresAFlag) {
    QWidget* login = nullptr;
    // The factory also hands the control to the test, which measures the reminder row against it.
    SchedulerView& view = open({.makeLoginControl = [&login](QWidget* parent) { return login = new ToggleSwitch(parent); }});
    QApplication::processEvents();
    ToggleSwitch* reminder = view.reminderSwitch();
    EXPECT_EQ(reminder->accessibleName(), QStringLiteral("Remind Me When Counting Starts"));
    const auto top = [&view](const QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)).y(); };
    EXPECT_GT(top(reminder), top(login) + login->height());
    const QLabel* label = view.reminderLabel();
    EXPECT_EQ(label->text(), QStringLiteral("Remind Me When Counting Starts"));
    // The long label wraps in the first column rather than widening it; its
    // switch lines up with the other controls of the second.
    const auto left = [&view](const QWidget* widget) { return widget->mapTo(&view, QPoint(0, 0)).x(); };
    EXPECT_EQ(left(login), left(view.countdownStartField()));
    EXPECT_EQ(left(reminder), left(login));
    // The label ends before the column of the switches begins.
    EXPECT_LT(left(label) + label->width(), left(reminder));
    // A wrapped label that got too little height would cut off its last line.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every word shows";
    EXPECT_GE(top(reminder) + reminder->height(), top(label)) << "on the label's row";

    EXPECT_FALSE(reminder->isChecked());
    // Showing the switch as off stores nothing; the flag appears with the first click.
    EXPECT_EQ(store_.textWrites, 0);
    QTest::mouseClick(reminder, Qt::LeftButton);
    EXPECT_EQ(store_.text(keys::windDownReminder.name), "true");
    EXPECT_TRUE(reminder->isChecked());
    // The key takes the same way as the mouse and stores the opposite flag.
    QTest::keyClick(reminder, Qt::Key_Space);
    EXPECT_EQ(store_.text(keys::windDownReminder.name), "false");
    EXPECT_FALSE(reminder->isChecked());

    // Another writer's change shows within a second.
    store_.inner.setText(keys::windDownReminder.name, "true");
    QTRY_VERIFY_WITH_TIMEOUT(reminder->isChecked(), 1500);
}

TEST_F(Form, LoginRowOnlyWithItsControl) {
    // The second open() destroys this view, so it is checked before that.
    SchedulerView& without = open();
    EXPECT_EQ(without.loginControl(), nullptr);
    QWidget* made = nullptr;
    SchedulerView& with = open({.makeLoginControl = [&made](QWidget* parent) { return made = new ToggleSwitch(parent); }});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(with.loginControl(), made);
    // As a child of the form the control is deleted with it, so the test must not delete it.
    EXPECT_EQ(made->parentWidget(), &with);
}

}  // namespace
}  // namespace dawnlet

namespace dawnlet {
namespace {

TEST_F(Form, AWindowHoldingTheFormFollowsItsHeightAsRowsComeAndGo) {
    storeList(dailies(3));
    QMainWindow window;
    // The window takes ownership of its central widget, so this view does not go into the
    // fixture's member.
    window.setCentralWidget(new SchedulerView(store_, clock_));
    // Holds the window to the size its layout asks for, so it has to follow the form in both
    // directions.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    window.show();
    auto* view = static_cast<SchedulerView*>(window.centralWidget());
    QApplication::processEvents();
    const int height = window.height();
    view->list()->addSchedule();
    view->list()->addSchedule();
    // From 3 to 5 rows, where each row adds its 42. The layout answers through posted events,
    // hence the waiting.
    QTRY_COMPARE(window.height(), height + 2 * 42);
    view->list()->deleteSchedule(view->list()->schedules().front().id);
    // Four rows are left, one more than at the start.
    QTRY_COMPARE(window.height(), height + 42);
}

TEST_F(Form, HoverMarksTheRowEnteredLastWhateverOrderTheEventsCome) {
    const auto two = dailies(2);
    storeList(two);
    SchedulerView& view = open();
    ScheduleListRow* first = view.list()->rowFor(two[0].id);
    ScheduleListRow* second = view.list()->rowFor(two[1].id);
    // Sends the events by hand, because a real pointer would not let the test choose their order.
    auto enter = [](QWidget* row) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row, &event);
    };
    auto leave = [](QWidget* row) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(row, &event);
    };
    enter(first);
    enter(second);
    // The first row's leave comes after the second's enter. A row may clear the mark only if it
    // still holds it, or the second row would lose its handle.
    leave(first);
    EXPECT_EQ(view.list()->hoveredRow(), two[1].id);
    EXPECT_TRUE(second->handle()->isShown());
    EXPECT_FALSE(first->handle()->isShown());
    leave(second);
    enter(first);
    EXPECT_EQ(view.list()->hoveredRow(), two[0].id);
    leave(first);
    // In the plain order, with no other row entered since, leaving does clear the mark.
    EXPECT_FALSE(view.list()->hoveredRow().has_value());
}

TEST_F(Form, AnAddToALongListScrollsThePlusRowToTheBottom) {
    storeList(dailies(12));
    SchedulerView& view = open();
    QScrollBar* bar = view.list()->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    view.list()->addSchedule();
    // 13 schedules and the plus row make 14 rows of 42. The range has to be up to date at once, or
    // the scroll would stop short of the new end.
    EXPECT_EQ(bar->maximum(), 14 * 42 - bar->pageStep());
    // The scroll slides to its end, so the value is waited for while the maximum is not.
    QTRY_COMPARE(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace dawnlet
