/*
 * Turns left-button presses, moves and releases on the list's rows into a live reorder, with the
 * list scrolling by itself near its edges. filterPointer notes the press, then drives dragChanged
 * and dragEnded; dragChanged and autoScrollTick both update the one RowDrag and go through layOut,
 * which gets the geometry from dragLayout and hands it to the list. The row is looked up by id
 * whenever its index is needed, since the list may change during a drag. The override cursor is
 * set once per drag, and whichever of dragEnded, cancel or the destructor ends the drag restores
 * it.
 */
#include "settings/drag_gesture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "settings/schedule_list_row.h"

namespace dawnlet {
namespace {

// Integer division gives 16 ms.
constexpr int kAutoScrollMs = 1000 / 60;
constexpr double kDragThreshold = 3;

}  // namespace

DragGesture::DragGesture(List& list, QScrollArea* scroll, QObject* parent)
    : QObject(parent), list_(list), scroll_(scroll), autoScroll_(new QTimer(this)) {
    autoScroll_->setInterval(kAutoScrollMs);
    autoScroll_->setTimerType(Qt::PreciseTimer);
    connect(autoScroll_, &QTimer::timeout, this, &DragGesture::autoScrollTick);
}

DragGesture::~DragGesture() {
    // Only the cursor outlives the list; the list itself is going.
    if (drag_) {
        QApplication::restoreOverrideCursor();
    }
}

bool DragGesture::filterPointer(QWidget* widget, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || drag_) {
            return false;
        }
        const ScheduleListRow* row = enclosingRow(widget);
        if (!row) {
            return false;
        }
        // The press is only noted and still reaches the control, so plain clicks keep working. The
        // widget is held in a QPointer, which reads as null if the control is deleted before the
        // drag starts.
        press_ = Press{row->id(), mouse->globalPosition().y(), widget};
        return false;
    }
    if (!press_) {
        return false;
    }
    const double translation = mouse->globalPosition().y() - press_->startY;
    if (event->type() == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        // The threshold counts only until the drag starts; after that even a move back to 0 is
        // followed.
        if (!drag_ && std::abs(translation) < kDragThreshold) {
            return false;
        }
        if (!drag_) {
            // The control under the press would otherwise take the release
            // as its click.
            if (auto* button = qobject_cast<QAbstractButton*>(press_->pressed.data())) {
                button->setDown(false);
            }
        }
        dragChanged(press_->id, translation);
        return true;
    }
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    press_.reset();
    if (drag_) {
        dragEnded();
        return true;
    }
    return false;
}

void DragGesture::dragChanged(const Uuid& id, double translation) {
    const auto index = list_.dragIndexOf(id);
    if (!index) {
        return;
    }
    if (!drag_) {
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        const double offset = scrollOffset();
        // Both scroll values start equal, so the row's offset is the translation alone until the
        // list scrolls.
        drag_ = RowDrag{id, 0, offset, offset};
        scrollRemainder_ = 0;
        list_.liftRow(*index, true);
        autoScroll_->start();
    }
    drag_->translation = translation;
    layOut();
}

void DragGesture::layOut() {
    const auto from = drag_ ? list_.dragIndexOf(drag_->id) : std::nullopt;
    if (!from) {
        return;
    }
    list_.showDrag(dragLayout(*drag_, *from, list_.dragCount()));
}

void DragGesture::dragEnded() {
    autoScroll_->stop();
    if (!drag_) {
        return;
    }
    QApplication::restoreOverrideCursor();
    // The drag is copied and cleared before the list is called, so a cancel coming back from the
    // list finds none and does not restore the cursor twice.
    const RowDrag drag = *drag_;
    drag_.reset();
    const auto from = list_.dragIndexOf(drag.id);
    if (!from) {
        list_.restoreRows();
        return;
    }
    const DragLayout layout = dragLayout(drag, *from, list_.dragCount());
    list_.liftRow(*from, false);
    list_.dropRow(*from, layout.to);
}

bool DragGesture::isAutoScrolling() const {
    return autoScroll_->isActive();
}

void DragGesture::autoScrollTick() {
    const auto from = drag_ ? list_.dragIndexOf(drag_->id) : std::nullopt;
    if (!from) {
        // With the row gone only the ticking ends; drag_ stays set until the release or cancel,
        // which also restores the cursor.
        autoScroll_->stop();
        return;
    }
    // The row's top in content coordinates, not clamped to the list: row 2, moved 30 with 16
    // scrolled since the start, is at 84 + 30 + 16 = 130.
    const double top = static_cast<double>(*from) * kRowPitch + drag_->translation + drag_->scroll - drag_->scrollAtStart;
    const double visibleTop = scrollOffset();
    const double visibleBottom = visibleTop + scroll_->viewport()->height();
    const double step = autoScrollStep(top, drag_->translation, visibleTop, visibleBottom);
    if (step != 0) {
        scrollBy(step);
    }
    // Only a tick that really scrolled lays the rows out again.
    const double offset = scrollOffset();
    if (offset != drag_->scroll) {
        drag_->scroll = offset;
        layOut();
    }
}

double DragGesture::scrollOffset() const {
    return scroll_->verticalScrollBar()->value();
}

void DragGesture::scrollBy(double delta) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The bar holds whole pixels, so the fraction is carried to the next tick: from 10, a step of
    // 2.6 sets 12 and keeps 0.6, and the next one reaches 15.2 and sets 15.
    const double target = std::clamp(bar->value() + scrollRemainder_ + delta, 0.0, static_cast<double>(bar->maximum()));
    const double whole = std::floor(target);
    scrollRemainder_ = target - whole;
    if (static_cast<int>(whole) != bar->value()) {
        bar->setValue(static_cast<int>(whole));
    }
}

void DragGesture::cancel() {
    autoScroll_->stop();
    // Without the press, further moves with the button still held start nothing until a new press.
    press_.reset();
    if (!drag_) {
        return;
    }
    QApplication::restoreOverrideCursor();
    const Uuid id = drag_->id;
    drag_.reset();
    if (const auto index = list_.dragIndexOf(id)) {
        list_.liftRow(*index, false);
    }
    list_.restoreRows();
}

}  // namespace dawnlet
