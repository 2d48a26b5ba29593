#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "model/schedule.h"
#include "settings/drag_gesture.h"
#include "time/time_source.h"
#include "settings/list_model.h"
#include "settings/schedule_list_row.h"

class QEasingCurve;
class QKeyEvent;
class QScrollArea;
class QScrollBar;

namespace dawnlet {

// The schedule list box: one row per schedule, then the plus row, in a
// rounded, outlined box 480 wide and (visible rows + 1) × 42 high that
// scrolls only past 10 schedules, with a thin bar laid over the rows' edge
// so that they keep the full width. It owns the list while the form is open
// and says after each change, made by the user or by one of the operations
// below, that the list changed. Rows are kept by id: an edit in a row
// touches that row alone; add, duplicate and delete fade rows in or out
// (0.2 s ease-out) while the others glide; moves use the spring.
//
// Only the rows near the view exist: those the box shows and four past
// each of its edges, the one holding the focus, one with its menu open and
// one being dragged; the others are empty slots of a row's height. Rows
// leaving the view take the schedules coming into it, so a list of any
// length costs about a screenful of rows. The accessible list is the rows
// that exist, in the order shown, the plus row last.
class ScheduleListBox final : public QWidget, private DragGesture::List {
    Q_OBJECT
public:
    ScheduleListBox(const TimeSource& clock, QWidget* parent = nullptr);

    // Shows a new list without fades (the first load); says nothing.
    void setSchedules(std::vector<ScheduleParameters> schedules);
    [[nodiscard]] const std::vector<ScheduleParameters>& schedules() const { return schedules_; }

    // The list operations; each says `schedulesChanged` when it changed
    // something.
    void addSchedule();
    void duplicateSchedule(const Uuid& id);
    void deleteSchedule(const Uuid& id);
    void moveSchedule(const Uuid& id, int direction);
    void editSchedule(const ScheduleParameters& schedule);

    // The schedule's row, built when it was not; nullptr for an unknown id.
    // A row away from the view stays this schedule's until the list next
    // scrolls or changes, unless it holds the focus.
    [[nodiscard]] ScheduleListRow* rowFor(const Uuid& id);
    // Every row, each built: for tests and benchmarks, as it costs a row
    // per schedule; those away from the view go as rowFor's do.
    [[nodiscard]] std::vector<ScheduleListRow*> rowsInOrder();
    [[nodiscard]] AddScheduleRow* addRow() const { return addRow_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    // The bar shown over the rows while the list scrolls.
    [[nodiscard]] QScrollBar* scrollBar() const;
    [[nodiscard]] const std::optional<Uuid>& hoveredRow() const { return hovered_; }
    // How many rows exist now.
    [[nodiscard]] std::size_t builtRows() const;

    // The widgets a Tab walks through, in list order, for the form to chain:
    // those of the rows built, after building the first and last rows and
    // the neighbours of the row holding the focus, so that a Tab from any
    // stop reaches the next one in reading order.
    [[nodiscard]] std::vector<QWidget*> tabChain();

    [[nodiscard]] QSize sizeHint() const override;

    // Rows are dragged to a new place with the pointer (see DragGesture); a
    // drop says `schedulesChanged` once, and nothing when the row lands where
    // it began.
    [[nodiscard]] DragGesture& dragGesture() { return *gesture_; }
    [[nodiscard]] const DragGesture& dragGesture() const { return *gesture_; }

signals:
    void schedulesChanged();
    // Rows came or went, or changed places.
    void orderChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool moveByKey(QWidget* widget, QKeyEvent* event);
    // The row's menu for a context menu event or Shift+F10 on any part of it.
    bool openRowMenu(QWidget* widget, QEvent* event);
    // Rows and their controls: the gesture and the row keys work over them.
    void watchPointer(QWidget* row);

    // DragGesture::List
    [[nodiscard]] std::optional<std::size_t> dragIndexOf(const Uuid& id) override;
    [[nodiscard]] std::size_t dragCount() const override { return schedules_.size(); }
    void liftRow(std::size_t index, bool lifted) override;
    void showDrag(const DragLayout& layout) override;
    void dropRow(std::size_t from, std::size_t to) override;
    void restoreRows() override;

    ScheduleListRow* makeRow(const ScheduleParameters& schedule);
    // The row at `index`, built in its slot (where a drag draws it) when it
    // was not, from `reused` when given.
    ScheduleListRow* buildRow(std::size_t index, ScheduleListRow* reused = nullptr);
    // Builds the rows in view, reusing those that left it, and drops the
    // others but those held.
    void keepRowsNearView();
    [[nodiscard]] bool isHeld(const ScheduleListRow* row) const;
    [[nodiscard]] std::optional<std::size_t> focusedIndex() const;
    void stackInOrder();
    [[nodiscard]] ScheduleListRow* builtRowFor(const Uuid& id) const;
    // Puts every row at its slot; rows already on screen glide there.
    void placeRows(const QEasingCurve* curve, int ms);
    void fitContent();
    // A row just added to rows_: the others make room while it fades in.
    void bringIn(QWidget* row);
    void fadeOutAndDelete(QWidget* row);
    void scrollToAddRow();
    void setHovered(const std::optional<Uuid>& id);

    const TimeSource& clock_;
    std::vector<ScheduleParameters> schedules_;
    // One slot per schedule; nullptr where no row is built.
    std::vector<ScheduleListRow*> rows_;
    QScrollArea* scroll_;
    QScrollBar* bar_;
    QWidget* content_;
    AddScheduleRow* addRow_;
    QWidget* outline_;
    std::optional<Uuid> hovered_;
    DragGesture* gesture_;
    // While dragging, where rows built on the way are drawn.
    std::optional<DragLayout> dragLayout_;
};

}  // namespace dawnlet
