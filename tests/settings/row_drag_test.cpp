/*
 * Tests reordering by drag, from the bare arithmetic up to mouse events on a shown form. A drag's
 * movement is turned into a target slot and an offset for each row, the rows are drawn by these
 * while the drag lasts, and only its end changes the list and writes it to the store. The fixture
 * fills a store in memory, opens a view on it and reads the order back from the store, so a change
 * seen only on screen does not pass. Slides and scrolling take time and are waited for, or ticked
 * by hand.
 */
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "platform/store/settings_store.h"
#include "settings/list_model.h"
#include "settings/schedule_list_box.h"
#include "settings/schedule_row.h"
#include "settings/scheduler_view.h"
#include "settings/toggle_switch.h"
#include "support/memory_settings_store.h"
#include "support/time_helpers.h"

namespace dawnlet {
namespace {

// Row i gets hour i, so a list of hours reads as an order of rows. That holds for up to 24 rows;
// past that the hours are no times of day and a caller has to replace them.
std::vector<ScheduleParameters> numbered(int count) {
    std::vector<ScheduleParameters> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[static_cast<std::size_t>(i)].id = Uuid::random();
        list[static_cast<std::size_t>(i)].time = {i, 0};
    }
    return list;
}

std::vector<std::int64_t> hours(const std::vector<ScheduleParameters>& list) {
    std::vector<std::int64_t> result;
    for (const auto& schedule : list) result.push_back(schedule.time.hour);
    return result;
}

// A row changes slots at half a row, 21 of 42: 20 / 42 rounds to 0 slots, 21 / 42 to 1 and 63 / 42
// = 1.5 to 2. The dragged row follows the pointer but stops at the first and last slots, so row 0
// pulled up by 100 has offset 0. The rows it passes shift by 42 the other way.
TEST(RowDragArithmetic, TargetsOffsetsAndTheResultingOrder) {
    const struct {
        const char* name;
        std::size_t count;
        std::size_t from;
        double translation;
        std::size_t to;
        double offset;
        std::vector<double> offsets;
        std::vector<std::int64_t> order;
    } cases[] = {
        {"20 down springs back", 5, 1, 20, 1, 20, {0, 20, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"21 down swaps with the next", 5, 1, 21, 2, 21, {0, 21, -42, 0, 0}, {0, 2, 1, 3, 4}},
        {"21 up swaps with the previous", 5, 1, -21, 0, -21, {42, -21, 0, 0, 0}, {1, 0, 2, 3, 4}},
        {"63 down moves two", 5, 1, 63, 3, 63, {0, 63, -42, -42, 0}, {0, 2, 3, 1, 4}},
        {"50 down from row 2", 5, 1, 50, 2, 50, {0, 50, -42, 0, 0}, {0, 2, 1, 3, 4}},
        {"the first row stays below the top", 5, 0, -100, 0, 0, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"the last row stays above the end", 5, 4, 100, 4, 0, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}},
        {"a single row cannot move", 1, 0, 80, 0, 0, {0}, {0}},
    };
    for (const auto& c : cases) {
        auto list = numbered(static_cast<int>(c.count));
        // The last two numbers are the scroll positions at the start and now. Being equal they add
        // nothing here; in the check after the loop they go from 10 to 52, which adds 42, one
        // slot.
        const RowDrag drag{list[c.from].id, c.translation, 0, 0};
        const DragLayout layout = dragLayout(drag, c.from, c.count);
        EXPECT_EQ(layout.to, c.to) << c.name;
        EXPECT_DOUBLE_EQ(layout.offset, c.offset) << c.name;
        for (std::size_t j = 0; j < c.count; ++j) {
            EXPECT_DOUBLE_EQ(rowOffset(layout, j), c.offsets[j]) << c.name << " row " << j;
        }
        // The target is the index the row has after the move: 1 to 3 turns 0 1 2 3 4 into 0 2 3 1
        // 4.
        moveToIndex(list, layout.from, layout.to);
        EXPECT_EQ(hours(list), c.order) << c.name;
    }
    // Scrolling under a still pointer counts as movement.
    EXPECT_EQ(dragLayout(RowDrag{Uuid{}, 0, 10, 52}, 0, 5).to, 1U);
}

// The first argument is the top of the dragged row, the second its direction, the last two the
// visible range. At 399 the row's bottom is 399 + 42 = 441, just where the zone begins, so the
// step is 0.
TEST(RowDragArithmetic, AutoScrollGrowsLinearlyInTheEdgeZone) {
    // Visible 0 ... 462; a row is 42 high, the zone 21.
    EXPECT_DOUBLE_EQ(autoScrollStep(399, 10, 0, 462), 0);
    // The bottom is at 451.5, which is 10.5 into the zone of 21, so half of the full step of 8.
    EXPECT_DOUBLE_EQ(autoScrollStep(409.5, 10, 0, 462), 4);
    EXPECT_DOUBLE_EQ(autoScrollStep(420, 10, 0, 462), 8);
    // Past the edge the step stays at 8.
    EXPECT_DOUBLE_EQ(autoScrollStep(500, 10, 0, 462), 8);
    // Right at the edge, but without a direction there is no scrolling.
    EXPECT_DOUBLE_EQ(autoScrollStep(420, 0, 0, 462), 0);
    // Mirrored at the top: 10.5 below the upper edge is half the zone, and the step is negative.
    EXPECT_DOUBLE_EQ(autoScrollStep(100 + 10.5, -5, 100, 562), -4);
    EXPECT_DOUBLE_EQ(autoScrollStep(50, -5, 100, 562), -8);
}

class RowDragging : public ::testing::Test {
protected:
    // A fixed instant in UTC, so decoding gives the same list whenever and wherever the test runs.
    RowDragging() : clock_{[] { return testing::utcInstant(2026, 3, 10, 10, 0); }, [] { return Calendar::utc(); }} {}

    // The list is stored before the view is made, because the view loads it when shown. The events
    // processed afterwards let the layout settle before rows are measured. A second call replaces
    // the view, so references from an earlier call end with it.
    SchedulerView& open(int count) {
        list_ = numbered(count);
        store_.setBytes(keys::schedules.name, encodeSchedules(list_));
        view_ = std::make_unique<SchedulerView>(store_, clock_);
        view_->show();
        QApplication::processEvents();
        return *view_;
    }
    [[nodiscard]] std::vector<std::int64_t> storedHours() const {
        return hours(decodeSchedules(store_.bytes(keys::schedules.name), clock_.now(), Calendar::utc()));
    }

    testing::MemorySettingsStore store_;
    TimeSource clock_;
    // Keeps the order as it was at opening, so tests can still name a row by its first position
    // after moves.
    std::vector<ScheduleParameters> list_;
    // Declared last and so destroyed first, while the store and the clock it was built with still
    // exist.
    std::unique_ptr<SchedulerView> view_;
};

TEST_F(RowDragging, AssistiveTechnologiesListTheRowsAsShownThePlusRowLast) {
    const struct {
        const char* name;
        // The change runs on an open form; the same expected hours are then compared with the
        // store and with the accessible children.
        std::function<void(ScheduleListBox&, const std::vector<ScheduleParameters>&)> change;
        std::vector<std::int64_t> hours;
    } cases[] = {
        {"as loaded", [](ScheduleListBox&, const auto&) {}, {0, 1, 2}},
        {"Move Down on the first",
         [](ScheduleListBox& box, const auto& list) { box.rowFor(list[0].id)->requestMove(1); }, {1, 0, 2}},
        {"Move Up on the last, twice",
         [](ScheduleListBox& box, const auto& list) {
             // Looked up by id both times, since the row has moved: 0 1 2 becomes 0 2 1, then 2 0
             // 1.
             box.rowFor(list[2].id)->requestMove(-1);
             box.rowFor(list[2].id)->requestMove(-1);
         },
         {2, 0, 1}},
        {"the first dragged below the last",
         [](ScheduleListBox& box, const auto& list) {
             ScheduleListRow* first = box.rowFor(list[0].id);
             // Half the height of a 42 high row, far from its edges.
             const QPoint start(200, 21);
             QTest::mousePress(first, Qt::LeftButton, {}, start);
             QTest::mouseMove(first, start + QPoint(0, 10));
             QTest::mouseMove(first, start + QPoint(0, 2 * 42));
             QTest::mouseRelease(first, Qt::LeftButton, {}, start + QPoint(0, 2 * 42));
         },
         {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulerView& view = open(3);
        ScheduleListBox& box = *view.list();
        c.change(box, list_);
        ASSERT_EQ(storedHours(), c.hours);
        // The accessible list is reached as the parent of a row's interface.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box.rowsInOrder()[0])->parent();
        std::vector<std::int64_t> spoken;
        int plusAt = -1;
        for (int i = 0; i < list->childCount(); ++i) {
            QObject* child = list->child(i)->object();
            if (child == box.addRow()) plusAt = i;
            // Children that are neither a schedule row nor the plus row are passed over.
            if (auto* row = qobject_cast<ScheduleListRow*>(child)) spoken.push_back(row->row()->schedule().time.hour);
        }
        EXPECT_EQ(spoken, c.hours);
        EXPECT_EQ(plusAt, list->childCount() - 1);
    }
}

TEST_F(RowDragging, PressMovePastTheThresholdAndReleaseStoresTheNewOrder) {
    SchedulerView& view = open(5);
    ScheduleListBox& box = *view.list();
    ScheduleListRow* second = box.rowFor(list_[1].id);
    const QPoint start(200, 21);
    QTest::mousePress(second, Qt::LeftButton, {}, start);
    QTest::mouseMove(second, start + QPoint(0, 2));
    // Two pixels are below the threshold, so the press may still turn out to be a click.
    EXPECT_FALSE(box.dragGesture().drag().has_value());
    QTest::mouseMove(second, start + QPoint(0, 50));
    ASSERT_TRUE(box.dragGesture().drag().has_value());
    EXPECT_TRUE(second->isLifted());
    // Row 3 slides up into the gap.
    QTRY_COMPARE(box.rowFor(list_[2].id)->y(), 42);
    // The lifted row follows the pointer at once, so its place needs no waiting: its slot at 42
    // plus the 50 moved.
    EXPECT_EQ(second->y(), 42 + 50);
    QTest::mouseRelease(second, Qt::LeftButton, {}, start + QPoint(0, 50));
    EXPECT_FALSE(box.dragGesture().drag().has_value());
    EXPECT_FALSE(box.dragGesture().isAutoScrolling());
    EXPECT_EQ(storedHours(), (std::vector<std::int64_t>{0, 2, 1, 3, 4}));
    // After the release the row slides from 92 to its new slot at 84.
    QTRY_COMPARE(second->y(), 2 * 42);
}

TEST_F(RowDragging, HidingTheListEndsTheDragWithoutAMove) {
    SchedulerView& view = open(3);
    ScheduleListBox& box = *view.list();
    // Calls the gesture directly, without a mouse. A list of three does not scroll, so
    // isAutoScrolling() says that a drag keeps the scrolling ready, not that the content moves.
    box.dragGesture().dragChanged(list_[0].id, 60);
    ASSERT_TRUE(box.dragGesture().isAutoScrolling());
    // The override cursor belongs to the whole application; left behind, it would stay over other
    // windows too.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    view.hide();
    EXPECT_FALSE(box.dragGesture().isAutoScrolling());
    EXPECT_FALSE(box.dragGesture().drag().has_value());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Dropped normally, 60 pixels would have moved the row one slot down.
    EXPECT_EQ(storedHours(), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(RowDragging, AShortMoveLeavesTheControlsClickAndStoresNothing) {
    SchedulerView& view = open(3);
    ScheduleListRow* first = view.list()->rowFor(list_[0].id);
    QWidget* toggle = first->findChild<ToggleSwitch*>();
    ASSERT_NE(toggle, nullptr);
    const QPoint centre = toggle->rect().center();
    // The press lands on the switch inside the row, which shares its mouse events with the row's
    // drag.
    QTest::mousePress(toggle, Qt::LeftButton, {}, centre);
    QTest::mouseMove(toggle, centre + QPoint(0, 2));
    QTest::mouseRelease(toggle, Qt::LeftButton, {}, centre + QPoint(0, 2));
    const auto stored = decodeSchedules(store_.bytes(keys::schedules.name), clock_.now(), Calendar::utc());
    // The click still went through and its change is stored; only the order stays as it was.
    EXPECT_FALSE(stored[0].isEnabled);
    EXPECT_EQ(hours(stored), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(RowDragging, HeldNearTheBottomTheListScrollsToItsEndWithTheRowUnderThePointer) {
    SchedulerView& view = open(15);
    ScheduleListBox& box = *view.list();
    QScrollBar* bar = box.scrollArea()->verticalScrollBar();
    ScheduleListRow* first = box.rowFor(list_[0].id);
    const QPoint start(200, 21);
    QTest::mousePress(first, Qt::LeftButton, {}, start);
    // Near the bottom edge of the visible 462 - 1 pixels, and held there.
    QTest::mouseMove(first, start + QPoint(0, 410));
    ASSERT_TRUE(box.dragGesture().isAutoScrolling());
    // A timer does the scrolling, so the events have to run meanwhile. The 16 rows, the plus row
    // included, are 672 high, which leaves about 210 to scroll. The last slot at 588 then shows at
    // about 378, above the 410 the pointer asks for.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 5000);
    // The row keeps its place on screen until it reaches the last slot.
    EXPECT_EQ(first->y() - bar->value(), std::min(410, 14 * 42 - bar->value()));
    QTest::mouseRelease(first, Qt::LeftButton, {}, start + QPoint(0, 410));
    EXPECT_FALSE(box.dragGesture().isAutoScrolling());
    const auto order = storedHours();
    ASSERT_EQ(order.size(), 15U);
    EXPECT_EQ(order.front(), 1);
}

TEST_F(RowDragging, AutoScrollingALongListBuildsTheRowsItBringsInWhereTheDragPutsThem) {
    list_ = numbered(60);
    // Hours repeat after 24 rows, so this test tells rows apart by id.
    for (std::size_t i = 0; i < list_.size(); ++i) list_[i].time = {static_cast<int>(i % 24), 0};
    store_.setBytes(keys::schedules.name, encodeSchedules(list_));
    view_ = std::make_unique<SchedulerView>(store_, clock_);
    view_->show();
    QApplication::processEvents();
    ScheduleListBox& box = *view_->list();
    QScrollBar* bar = box.scrollArea()->verticalScrollBar();
    // Rows out of view can be deleted, and this pointer turns null if that happens to the dragged
    // one.
    const QPointer<ScheduleListRow> dragged = box.rowFor(list_[0].id);
    // The row's bottom is at 430 + 42 = 472, past the visible 462, so each tick scrolls by the
    // full 8 until the end nears.
    box.dragGesture().dragChanged(list_[0].id, 430);
    // Ticks by hand instead of waiting for the timer. About 2100 pixels at 8 a tick take some 260
    // ticks, so 1000 are plenty.
    for (int tick = 0; tick < 1000; ++tick) box.dragGesture().autoScrollTick();
    // Where the scrolling stops, the last rows are in view.
    ASSERT_GE(bar->value(), bar->maximum() - 21);
    QApplication::processEvents();
    ASSERT_FALSE(dragged.isNull()) << "the dragged row is kept while far from where it began";
    EXPECT_TRUE(dragged->isLifted());
    // 462 / 42 = 11 rows in view, with 4 and 1 more makes 16, out of 60 schedules.
    EXPECT_LE(box.builtRows(), 16U) << "the rows in view, four past them and the dragged one";
    // The rows the drag passed are drawn a slot higher.
    QTRY_COMPARE(box.rowFor(list_[59].id)->y(), 58 * 42);
    // This row was passed by the drag too, so it is one slot above its own place at 50 * 42.
    QTRY_COMPARE(box.rowFor(list_[50].id)->y(), 49 * 42);

    // Until this call the new order is only drawn; here it is stored.
    box.dragGesture().dragEnded();
    const auto stored = decodeSchedules(store_.bytes(keys::schedules.name), clock_.now(), Calendar::utc());
    ASSERT_EQ(stored.size(), 60U);
    EXPECT_EQ(stored.front().id, list_[1].id);
    EXPECT_EQ(stored.back().id, list_[0].id);
    EXPECT_FALSE(dragged->isLifted());
}

}  // namespace
}  // namespace dawnlet
