#include "settings/schedule_list_box.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/list_scroll_bar.h"
#include "settings/schedule_row.h"

namespace dawnlet {
namespace {

constexpr int kListWidth = 480;
constexpr int kCornerRadius = 6;
constexpr int kScrollMs = 250;
// Rows built per turn of the event loop once the first screen is drawn:
// short enough that a click in between is not kept waiting.
constexpr int kBuildBudgetMs = 8;

// Draws the box's outline over the rows, and the form's background over
// the corners outside it, which clips everything beneath to the rounded box.
class ListOutline final : public QWidget {
public:
    explicit ListOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outer(rect());
        QPainterPath box;
        box.addRoundedRect(outer, kCornerRadius, kCornerRadius);
        QPainterPath corners;
        corners.addRect(outer);
        painter.fillPath(corners.subtracted(box), formBackground(palette()));
        painter.setPen(QPen(listBorder(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    }
};

// A fade of the whole row, eased out over kFadeMs; not yet started.
QPropertyAnimation* opacityFade(QWidget* row, double from, double to) {
    auto* effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(from);
    row->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", row);
    fade->setDuration(kFadeMs);
    fade->setEasingCurve(easeOutCurve());
    fade->setStartValue(from);
    fade->setEndValue(to);
    return fade;
}

}  // namespace

ScheduleListBox::ScheduleListBox(const TimeSource& clock, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      scroll_(new QScrollArea(this)),
      bar_(new ListScrollBar(scroll_->verticalScrollBar(), this)),
      content_(new QWidget),
      addRow_(new AddScheduleRow(content_)),
      outline_(new ListOutline(this)),
      gesture_(new DragGesture(*this, scroll_, this)),
      builder_(new QTimer(this)) {
    setFixedWidth(kListWidth);
    builder_->setSingleShot(true);
    connect(builder_, &QTimer::timeout, this, [this] {
        buildRows(schedules_.size(), kBuildBudgetMs);
        if (rows_.size() < schedules_.size()) {
            builder_->start();
        }
    });
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar of our own lies over the rows; this one would narrow them.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    // setWidget turns the content's fill on, which would paint the rows in
    // the window colour over the box's own.
    content_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    content_->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScheduleListBox::buildRowsInView);
    // Tab goes to the controls, not to the scroll area itself.
    scroll_->setFocusPolicy(Qt::NoFocus);
    connect(addRow_->button(), &QAbstractButton::clicked, this, &ScheduleListBox::addSchedule);
    connect(this, &ScheduleListBox::orderChanged, this, &ScheduleListBox::stackInOrder);
    // Tab may land on a row scrolled out of sight (wrapping round from the
    // form's last control, say); the whole row comes into view, before the
    // window's own scrolling looks at where it now lies.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && content_->isAncestorOf(now)) {
            QWidget* row = enclosingRow(now);
            scroll_->ensureWidgetVisible(row ? row : now, 0, 0);
        }
    });
    outline_->raise();
    setSchedules({});
}

QSize ScheduleListBox::sizeHint() const {
    return {kListWidth, listBoxHeight(schedules_.size())};
}

ScheduleListRow* ScheduleListBox::makeRow(const ScheduleParameters& schedule) {
    auto* row = new ScheduleListRow(schedule, clock_, content_);
    connect(row->row(), &ScheduleRow::edited, this, &ScheduleListBox::editSchedule);
    connect(row, &ScheduleListRow::duplicateRequested, this, &ScheduleListBox::duplicateSchedule);
    connect(row, &ScheduleListRow::deleteRequested, this, &ScheduleListBox::deleteSchedule);
    connect(row, &ScheduleListRow::moveRequested, this, &ScheduleListBox::moveSchedule);
    connect(row, &ScheduleListRow::pointerEntered, this, [this](const Uuid& id) { setHovered(id); });
    connect(row, &ScheduleListRow::pointerLeft, this, [this](const Uuid& id) {
        // Entering the next row may come first; that hover stays.
        if (hovered_ == id) {
            setHovered(std::nullopt);
        }
    });
    connect(row->row(), &ScheduleRow::controlsAdded, this, &ScheduleListBox::watchPointer);
    row->resize(content_->width(), kRowPitch);
    watchPointer(row);
    return row;
}

void ScheduleListBox::setSchedules(std::vector<ScheduleParameters> schedules) {
    builder_->stop();
    for (ScheduleListRow* row : rows_) {
        delete row;
    }
    rows_.clear();
    schedules_ = std::move(schedules);
    fitContent();
    placeRows(nullptr, 0);
    buildRowsInView();
    emit orderChanged();
}

void ScheduleListBox::buildRows(std::size_t until, int budgetMs) {
    until = std::min(until, schedules_.size());
    if (rows_.size() >= until) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds{budgetMs};
    while (rows_.size() < until && (budgetMs < 0 || Clock::now() < deadline)) {
        ScheduleListRow* row = makeRow(schedules_[rows_.size()]);
        row->placeAt(static_cast<int>(rows_.size()) * kRowPitch);
        rows_.push_back(row);
        row->show();
    }
    addRow_->raise();
}

void ScheduleListBox::stackInOrder() {
    // Assistive technologies list a widget's children in stacking order:
    // the rows as shown, the plus row last.
    for (ScheduleListRow* row : rows_) {
        row->raise();
    }
    addRow_->raise();
    QAccessibleEvent reordered(content_, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

void ScheduleListBox::buildRowsInView() {
    // The scroll area, frameless and without bars of its own, is all
    // viewport; its viewport takes that height only once shown, and a list
    // set before then must still build what the first screen shows.
    const int bottom = scroll_->verticalScrollBar()->value() + scroll_->height();
    buildRows(static_cast<std::size_t>(std::max(0, bottom + kRowPitch - 1) / kRowPitch));
}

void ScheduleListBox::fitContent() {
    setFixedHeight(listBoxHeight(schedules_.size()));
    scroll_->setGeometry(rect());
    outline_->setGeometry(rect());
    bar_->setGeometry(width() - ListScrollBar::kWidth - 1, 1, ListScrollBar::kWidth, height() - 2);
    bar_->setVisible(listScrolls(schedules_.size()));
    bar_->raise();
    outline_->raise();
    const int width = scroll_->viewport()->width();
    content_->resize(width, static_cast<int>(schedules_.size() + 1) * kRowPitch);
    for (ScheduleListRow* row : rows_) {
        if (row->width() != width) {
            row->resize(width, kRowPitch);
        }
    }
    addRow_->resize(width, kRowPitch);
}

void ScheduleListBox::placeRows(const QEasingCurve* curve, int ms) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int y = static_cast<int>(i) * kRowPitch;
        if (rows_[i]->targetY() != y || rows_[i]->y() != y) {
            rows_[i]->placeAt(y, curve, ms);
        }
    }
    addRow_->placeAt(static_cast<int>(schedules_.size()) * kRowPitch, curve, ms);
}

void ScheduleListBox::bringIn(QWidget* row) {
    fitContent();
    const QEasingCurve curve = easeOutCurve();
    placeRows(&curve, kFadeMs);
    row->show();
    QPropertyAnimation* fade = opacityFade(row, 0.0, 1.0);
    // Once opaque the effect only slows painting down.
    QPointer<QWidget> faded(row);
    connect(fade, &QAbstractAnimation::finished, row, [faded] {
        if (faded) {
            faded->setGraphicsEffect(nullptr);
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScheduleListBox::fadeOutAndDelete(QWidget* row) {
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
    if (row->hasFocus() || row->isAncestorOf(QApplication::focusWidget())) {
        setFocus();
    }
    QPropertyAnimation* fade = opacityFade(row, 1.0, 0.0);
    connect(fade, &QAbstractAnimation::finished, row, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScheduleListBox::addSchedule() {
    completeRows();
    const ScheduleParameters schedule = newSchedule(clock_.now(), clock_.calendar());
    schedules_.push_back(schedule);
    ScheduleListRow* row = makeRow(schedule);
    rows_.push_back(row);
    bringIn(row);
    emit orderChanged();
    emit schedulesChanged();
    // After the current event, when the content has its new height.
    QTimer::singleShot(0, this, &ScheduleListBox::scrollToAddRow);
}

void ScheduleListBox::duplicateSchedule(const Uuid& id) {
    completeRows();
    const auto index = duplicateInList(schedules_, id);
    if (!index) {
        return;
    }
    ScheduleListRow* row = makeRow(schedules_[*index]);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(*index), row);
    row->move(0, static_cast<int>(*index) * kRowPitch);
    bringIn(row);
    emit orderChanged();
    emit schedulesChanged();
}

void ScheduleListBox::deleteSchedule(const Uuid& id) {
    completeRows();
    if (!removeFromList(schedules_, id)) {
        return;
    }
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&id](ScheduleListRow* row) { return row->id() == id; });
    if (found != rows_.end()) {
        ScheduleListRow* leaving = *found;
        // The window's own record: while the row's menu closes, the
        // application may not have handed the focus back yet.
        const bool hadFocus = leaving->isAncestorOf(window()->focusWidget());
        const auto next = rows_.erase(found);
        // As in the platform's lists, the keyboard stays where it was: on
        // the row that moved up into the place, or on "+" after the last.
        if (hadFocus) {
            QWidget* successor = next != rows_.end() ? (*next)->row()->tabStops().front() : addRow_->button();
            successor->setFocus(Qt::OtherFocusReason);
        }
        fadeOutAndDelete(leaving);
    }
    fitContent();
    const QEasingCurve curve = easeOutCurve();
    placeRows(&curve, kFadeMs);
    emit orderChanged();
    emit schedulesChanged();
}

void ScheduleListBox::moveSchedule(const Uuid& id, int direction) {
    completeRows();
    const auto from = indexOf(schedules_, id);
    if (!from || !swapWithNeighbour(schedules_, id, direction)) {
        return;
    }
    const auto to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*from) + direction);
    std::swap(rows_[*from], rows_[to]);
    const QEasingCurve curve = springCurve();
    placeRows(&curve, kSpringMs);
    emit orderChanged();
    emit schedulesChanged();
}

void ScheduleListBox::editSchedule(const ScheduleParameters& schedule) {
    const auto index = indexOf(schedules_, schedule.id);
    if (!index || schedules_[*index] == schedule) {
        return;
    }
    schedules_[*index] = schedule;
    // A row not built yet is built from the list as it is then.
    if (*index < rows_.size() && rows_[*index]->row()->schedule() != schedule) {
        rows_[*index]->row()->setSchedule(schedule);
    }
    emit schedulesChanged();
}

ScheduleListRow* ScheduleListBox::builtRowFor(const Uuid& id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&id](ScheduleListRow* row) { return row->id() == id; });
    return found == rows_.end() ? nullptr : *found;
}

ScheduleListRow* ScheduleListBox::rowFor(const Uuid& id) {
    completeRows();
    return builtRowFor(id);
}

std::vector<ScheduleListRow*> ScheduleListBox::rowsInOrder() {
    completeRows();
    return rows_;
}

QScrollBar* ScheduleListBox::scrollBar() const {
    return bar_;
}

std::vector<QWidget*> ScheduleListBox::tabChain() {
    completeRows();
    std::vector<QWidget*> chain;
    for (ScheduleListRow* row : rows_) {
        const std::vector<QWidget*> stops = row->row()->tabStops();
        chain.insert(chain.end(), stops.begin(), stops.end());
    }
    chain.push_back(addRow_->button());
    return chain;
}

void ScheduleListBox::scrollToAddRow() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int bottom = addRow_->targetY() + kRowPitch;
    const int wanted = std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum());
    if (wanted == bar->value()) {
        return;
    }
    auto* glide = new QPropertyAnimation(bar, "value", bar);
    glide->setDuration(kScrollMs);
    glide->setEasingCurve(easeOutCurve());
    glide->setEndValue(wanted);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScheduleListBox::setHovered(const std::optional<Uuid>& id) {
    if (hovered_ == id) {
        return;
    }
    if (hovered_) {
        if (ScheduleListRow* row = builtRowFor(*hovered_)) {
            row->handle()->setShown(false);
        }
    }
    hovered_ = id;
    if (hovered_) {
        if (ScheduleListRow* row = builtRowFor(*hovered_)) {
            row->handle()->setShown(true);
        }
    }
}

void ScheduleListBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(listBackground(palette()));
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void ScheduleListBox::resizeEvent(QResizeEvent*) {
    fitContent();
}

bool ScheduleListBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        fitContent();
    }
    // The first screen is being drawn; the rows below it come next.
    if (watched == content_ && event->type() == QEvent::Paint && rows_.size() < schedules_.size() &&
        !builder_->isActive()) {
        builder_->start();
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched->isWidgetType() && (moveByKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)) ||
                                        openRowMenu(static_cast<QWidget*>(watched), event))) {
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (watched->isWidgetType() && openRowMenu(static_cast<QWidget*>(watched), event)) {
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched->isWidgetType() && gesture_->filterPointer(static_cast<QWidget*>(watched), event)) {
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ScheduleListBox::moveByKey(QWidget* widget, QKeyEvent* event) {
    // Alt+Up and Alt+Down move the row holding the focus, the keyboard's
    // way to what "Move Up" and "Move Down" offer assistive technologies.
    if (event->modifiers() != Qt::AltModifier || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)) {
        return false;
    }
    const ScheduleListRow* row = enclosingRow(widget);
    if (!row) {
        return false;
    }
    moveSchedule(row->id(), event->key() == Qt::Key_Up ? -1 : 1);
    return true;
}

bool ScheduleListBox::openRowMenu(QWidget* widget, QEvent* event) {
    QPoint globalPos;
    if (event->type() == QEvent::ContextMenu) {
        // From the pointer or the Menu key, over a field's own edit menu.
        globalPos = static_cast<QContextMenuEvent*>(event)->globalPos();
    } else {
        // Shift+F10, the other key desktops open context menus with.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) {
            return false;
        }
        globalPos = widget->mapToGlobal(widget->rect().center());
    }
    ScheduleListRow* row = enclosingRow(widget);
    if (!row) {
        return false;
    }
    row->popUpContextMenu(globalPos);
    return true;
}

void ScheduleListBox::watchPointer(QWidget* row) {
    // The gesture works anywhere on the row, over its controls too, so it
    // listens before they do.
    row->installEventFilter(this);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

std::optional<std::size_t> ScheduleListBox::dragIndexOf(const Uuid& id) {
    completeRows();
    return indexOf(schedules_, id);
}

void ScheduleListBox::liftRow(std::size_t index, bool lifted) {
    rows_[index]->setLifted(lifted);
}

void ScheduleListBox::showDrag(const DragLayout& layout) {
    const QEasingCurve spring = springCurve();
    for (std::size_t j = 0; j < rows_.size(); ++j) {
        const int y = static_cast<int>(j) * kRowPitch + static_cast<int>(std::lround(rowOffset(layout, j)));
        if (j == layout.from) {
            rows_[j]->placeAt(y);
        } else {
            rows_[j]->placeAt(y, &spring, kSpringMs);
        }
    }
}

void ScheduleListBox::dropRow(std::size_t from, std::size_t to) {
    const QEasingCurve spring = springCurve();
    if (to == from) {
        placeRows(&spring, kSpringMs);
        return;
    }
    moveToIndex(schedules_, from, to);
    moveToIndex(rows_, from, to);
    placeRows(&spring, kSpringMs);
    emit orderChanged();
    emit schedulesChanged();
}

void ScheduleListBox::restoreRows() {
    placeRows(nullptr, 0);
}

void ScheduleListBox::hideEvent(QHideEvent* event) {
    // The list off screen (the window closing) ends the auto-scroll, and a
    // drag with it, changing nothing; the cursor must not stay a hand.
    gesture_->cancel();
    QWidget::hideEvent(event);
}

}  // namespace dawnlet
