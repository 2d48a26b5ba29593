#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "model/schedule.h"
#include "time/time_source.h"

class QEasingCurve;
class QMenu;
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
    ScheduleListRow(const ScheduleParameters& schedule, const TimeSource& clock, QWidget* parent);

    [[nodiscard]] const Uuid& id() const { return id_; }
    [[nodiscard]] ScheduleRow* row() const { return row_; }
    [[nodiscard]] DragHandle* handle() const { return handle_; }
    // Makes the row another schedule's, as if built for it, handle hidden:
    // the list box reuses the rows scrolled out of view for those scrolled
    // in.
    void showSchedule(const ScheduleParameters& schedule);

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

// The list row `widget` is or lies in (a row's control finds its row), or
// nullptr outside any row.
[[nodiscard]] ScheduleListRow* enclosingRow(QWidget* widget);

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
// Schedule" as the tooltip over the whole row (addScheduleTip). Only the
// button carries it for assistive technologies, as its name and nothing
// else, so that a screen reader meets it once.
class AddScheduleRow final : public SlidingRow {
    Q_OBJECT
public:
    explicit AddScheduleRow(QWidget* parent);
    [[nodiscard]] PlusButton* button() const { return button_; }
    [[nodiscard]] static QString addScheduleTip();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlusButton* button_;
};

}  // namespace dawnlet
