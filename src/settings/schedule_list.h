#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "model/schedule.h"
#include "settings/form_clock.h"
#include "settings/list_model.h"

class QEasingCurve;
class QKeyEvent;
class QMenu;
class QScrollArea;
class QScrollBar;
class QTimer;
class QVariantAnimation;

namespace dawnlet {

class ScheduleRow;

// A row of the list box that glides to its new place when the list changes
// around it instead of jumping.
class SlidingRow : public QWidget {
    Q_OBJECT
public:
    explicit SlidingRow(QWidget* parent);
    // Puts the row's top at y: at once, or along `curve` for `ms` when the
    // row is on screen and somewhere else.
    void placeAt(int y, const QEasingCurve* curve = nullptr, int ms = 0);
    [[nodiscard]] int targetY() const { return targetY_; }
    [[nodiscard]] bool isSliding() const;

private:
    QVariantAnimation* slide_;
    int targetY_ = 0;
};

// The six-dot grip at a row's leading edge, shown while the pointer is over
// the row; hidden from assistive technologies.
class DragHandle final : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(QWidget* parent);
    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* fade_;
    double opacity_ = 0;
    bool shown_ = false;
};

// One schedule in the list box: the handle's 20-pixel column, the schedule's
// row, 10 pixels at the trailing end, a separator along the bottom; 42
// pixels high. Its context menu offers "Duplicate" and "Delete" anywhere on
// the row, over its controls too (the list box sees to that), and assistive
// technologies get the actions "Move Up" and "Move Down", which Alt+Up and
// Alt+Down give the keyboard.
class ScheduleListRow final : public SlidingRow {
    Q_OBJECT
public:
    ScheduleListRow(const ScheduleParameters& schedule, const FormClock& clock, QWidget* parent);

    [[nodiscard]] const Uuid& id() const { return id_; }
    [[nodiscard]] ScheduleRow* row() const { return row_; }
    [[nodiscard]] DragHandle* handle() const { return handle_; }

    // The actions the row offers; what they do is the list's.
    void requestMove(int direction) { emit moveRequested(id_, direction); }
    // The context menu, built afresh each time; for the event and for tests.
    [[nodiscard]] QMenu* makeContextMenu(QWidget* parent);
    // Opens that menu at `globalPos`; it goes when closed.
    void popUpContextMenu(const QPoint& globalPos);
    // Drawn lifted while dragged: on the list's background, with a shadow,
    // without its separator.
    void setLifted(bool lifted);
    [[nodiscard]] bool isLifted() const { return lifted_; }

signals:
    void duplicateRequested(dawnlet::Uuid id);
    void deleteRequested(dawnlet::Uuid id);
    void moveRequested(dawnlet::Uuid id, int direction);
    void pointerEntered(dawnlet::Uuid id);
    void pointerLeft(dawnlet::Uuid id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Uuid id_;
    DragHandle* handle_;
    ScheduleRow* row_;
    bool lifted_ = false;
};

// The plus button: its label only, drawn at half strength while pressed.
class PlusButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlusButton(QWidget* parent);
    [[nodiscard]] QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The last row: the plus button 15 pixels from the leading edge, "Add
// Schedule" as the row's tooltip. Only the button carries the name for
// assistive technologies, so that a screen reader meets it once.
class AddScheduleRow final : public SlidingRow {
    Q_OBJECT
public:
    explicit AddScheduleRow(QWidget* parent);
    [[nodiscard]] PlusButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlusButton* button_;
};

// The schedule list box: one row per schedule, then the plus row, in a
// rounded, outlined box 480 wide and (visible rows + 1) × 42 high that
// scrolls only past 10 schedules, with a thin bar laid over the rows' edge
// so that they keep the full width. It owns the list while the form is open
// and says after each change, made by the user or by one of the operations
// below, that the list changed. Rows are kept by id: an edit in a row
// touches that row alone; add, duplicate and delete fade rows in or out
// (0.2 s ease-out) while the others glide; moves use the spring.
//
// A long list shows its first screen first: setSchedules builds the rows the
// box shows, and the others once the box has been drawn, a few at a time
// between events (rows scrolled into view at once). Everything that needs
// every row (the operations, a drag, rowFor, rowsInOrder, tabChain) builds
// the rest first.
class ScheduleListBox final : public QWidget {
    Q_OBJECT
public:
    ScheduleListBox(const FormClock& clock, QWidget* parent = nullptr);
    ~ScheduleListBox() override;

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

    [[nodiscard]] ScheduleListRow* rowFor(const Uuid& id);
    [[nodiscard]] std::vector<ScheduleListRow*> rowsInOrder();
    [[nodiscard]] AddScheduleRow* addRow() const { return addRow_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    // The bar shown over the rows while the list scrolls.
    [[nodiscard]] QScrollBar* scrollBar() const;
    [[nodiscard]] const std::optional<Uuid>& hoveredRow() const { return hovered_; }
    // How many rows exist yet; the rest are still to be built.
    [[nodiscard]] std::size_t builtRows() const { return rows_.size(); }

    // The widgets a Tab walks through, in list order, for the form to chain.
    [[nodiscard]] std::vector<QWidget*> tabChain();

    [[nodiscard]] QSize sizeHint() const override;

    // Dragging a row: the pointer pressed anywhere on a row and moved 3
    // pixels up or down starts a drag, which follows the pointer; the rows
    // it passes slide aside with the spring, and the release drops the
    // schedule into the gap, stored once (nothing when it lands where it
    // began). While dragging, a row near the visible edge scrolls the list
    // by up to 8 pixels every 1/60 s. The gesture calls these three; they
    // are public for tests and benchmarks.
    void dragChanged(const Uuid& id, double translation);
    void dragEnded();
    void autoScrollTick();
    [[nodiscard]] const std::optional<RowDrag>& drag() const { return drag_; }
    [[nodiscard]] bool isAutoScrolling() const;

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
    struct Press {
        Uuid id;
        double startY = 0;
        QPointer<QWidget> pressed;
    };
    // The pointer's part in the gesture, seen on the row and its controls.
    bool filterRowPointer(QWidget* widget, QEvent* event);
    bool moveByKey(QWidget* widget, QKeyEvent* event);
    // The row's menu for a context menu event or Shift+F10 on any part of it.
    bool openRowMenu(QWidget* widget, QEvent* event);
    void watchPointer(QWidget* row);
    void layoutDrag();
    void cancelDrag();
    [[nodiscard]] double scrollOffset() const;
    void scrollBy(double delta);

    ScheduleListRow* makeRow(const ScheduleParameters& schedule);
    // Builds the rows not built yet, in list order: all of them, or those up
    // to index `until` (exclusive), or as many as fit in `budgetMs`.
    void buildRows(std::size_t until, int budgetMs = -1);
    void completeRows() { buildRows(schedules_.size()); }
    void buildRowsInView();
    [[nodiscard]] ScheduleListRow* builtRowFor(const Uuid& id) const;
    // Puts every row at its slot; rows already on screen glide there.
    void placeRows(const QEasingCurve* curve, int ms);
    void fitContent();
    // A row just added to rows_: the others make room while it fades in.
    void bringIn(QWidget* row);
    void fadeOutAndDelete(QWidget* row);
    void scrollToAddRow();
    void setHovered(const std::optional<Uuid>& id);

    const FormClock& clock_;
    std::vector<ScheduleParameters> schedules_;
    std::vector<ScheduleListRow*> rows_;
    QScrollArea* scroll_;
    QScrollBar* bar_;
    QWidget* content_;
    AddScheduleRow* addRow_;
    QWidget* outline_;
    std::optional<Uuid> hovered_;
    std::optional<Press> press_;
    std::optional<RowDrag> drag_;
    QTimer* autoScroll_;
    // Builds the rows below the first screen between events.
    QTimer* builder_;
    // The part of a pixel the scroll steps have not yet moved.
    double scrollRemainder_ = 0;
};

}  // namespace dawnlet
