/*
 * Shows the schedules as fixed-pitch rows in a scrolling box and lets the user add, copy, delete,
 * edit and reorder them. schedules_ holds the data; rows_ holds the widgets for its leading part,
 * built first for the view and then in short turns after a paint. Changes of order call
 * completeRows first, alter both vectors alike and let placeRows move each row to its index times
 * the pitch. Event filters on the rows and their controls turn input into moves, menus and drags.
 * A drag shifts positions only; the vectors change when it is dropped.
 */
#include "settings/schedule_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/list_scroll_bar.h"
#include "settings/schedule_row.h"

namespace dawnlet {
namespace {

constexpr int kListWidth = 480;
constexpr int kHandleColumn = 20;
constexpr int kTrailingPadding = 10;
constexpr int kCornerRadius = 6;
constexpr int kPlusInset = 15;
constexpr int kPlusSize = 22;
constexpr int kScrollMs = 250;
// Integer division: 16 milliseconds, so about 62 ticks a second.
constexpr int kAutoScrollMs = 1000 / 60;
// Vertical travel in pixels below which a press is still a click.
constexpr double kDragThreshold = 3;
// Rows built per turn of the event loop once the first screen is drawn:
// short enough that a click in between is not kept waiting.
constexpr int kBuildBudgetMs = 8;

void paintSeparator(QWidget& row) {
    QPainter painter(&row);
    // The line takes the row's own last pixel, so it adds nothing to the pitch.
    painter.fillRect(QRect(0, row.height() - 1, row.width(), 1), separatorFill(row.palette()));
}

// Delete in red, as a step that cannot be taken back.
class RowMenu final : public PopupMenu {
public:
    using PopupMenu::PopupMenu;
    // The action is only compared with, not owned; while it is null no entry turns red.
    void setDestructive(const QAction* action) { destructive_ = action; }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        PopupMenu::initStyleOption(option, action);
        if (action == destructive_) {
            const QColor red(0xd7, 0x30, 0x2a);
            // Styles differ in the role they take a menu's text colour from, so all three are set.
            option->palette.setColor(QPalette::Text, red);
            option->palette.setColor(QPalette::WindowText, red);
            option->palette.setColor(QPalette::ButtonText, red);
        }
    }

private:
    const QAction* destructive_ = nullptr;
};

// Draws the box's outline over the rows, and the form's background over
// the corners outside it, which clips everything beneath to the rounded box.
class ListOutline final : public QWidget {
public:
    explicit ListOutline(QWidget* parent) : QWidget(parent) {
        // It covers the whole box, so without this it would swallow the clicks meant for the rows.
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
        // The full rectangle minus the rounded one leaves just the four corner pieces.
        painter.fillPath(corners.subtracted(box), formBackground(palette()));
        painter.setPen(QPen(listBorder(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, with the radius reduced to 5.5 to match, the line stays inside the
        // box's outermost pixel.
        painter.drawRoundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    }
};

// A fade of the whole row, eased out over kFadeMs; not yet started.
QPropertyAnimation* opacityFade(QWidget* row, double from, double to) {
    // A widget holds one graphics effect: setting this one deletes an earlier fade's effect or the
    // shadow of a lifted row. The row owns both the effect and the animation, so deleting it
    // midway leaves neither behind.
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

SlidingRow::SlidingRow(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this)) {
    // Animates y alone; x stays as it is.
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { move(x(), value.toInt()); });
}

// Moves the row to y, at once when curve is null and otherwise as a slide over ms. targetY_
// records where the row will rest, which during a slide differs from y().
void SlidingRow::placeAt(int y, const QEasingCurve* curve, int ms) {
    // A drag asks for the same place at each pointer move; restarting the slide each time would
    // keep the row from arriving.
    if (curve != nullptr && y == targetY_ && isSliding()) {
        return;
    }
    targetY_ = y;
    // Hidden rows jump as well, which lets a new row be placed before it is shown and fades in.
    if (curve == nullptr || !isVisible() || (!isSliding() && this->y() == y)) {
        slide_->stop();
        move(x(), y);
        return;
    }
    slide_->stop();
    // Starts from where the row is now, so a slide redirected midway goes on without a jump:
    // stopped at 15 on its way to 40, it runs from 15 to the new target.
    slide_->setStartValue(this->y());
    slide_->setEndValue(y);
    slide_->setEasingCurve(*curve);
    slide_->setDuration(ms);
    slide_->start();
}

bool SlidingRow::isSliding() const {
    return slide_->state() == QAbstractAnimation::Running;
}

DragHandle::DragHandle(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
    setFixedWidth(kHandleColumn);
    // Leaves presses on the dots to the row, whose filter starts the drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_->setDuration(kHoverFadeMs);
    fade_->setEasingCurve(easeOutCurve());
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
}

void DragHandle::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    fade_->stop();
    // From the current opacity, so a pointer leaving during the fade-in at 0.4 fades from 0.4 to 0
    // instead of flashing to full first.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->start();
}

void DragHandle::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) {
        return;
    }
    // Three rows of two dots, 2 pixels each and 2 apart: 6 × 10.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QColor dot = palette().color(QPalette::WindowText);
    dot.setAlphaF(0.5F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // In the 20-pixel column, (20 - 6) / 2 = 7: the dots start at 7 and 11 and end at 13, leaving
    // 7 on either side.
    const double left = (width() - 6) / 2.0;
    const double top = (height() - 10) / 2.0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            painter.drawEllipse(QRectF(left + column * 4, top + row * 4, 2, 2));
        }
    }
}

ScheduleListRow::ScheduleListRow(const ScheduleParameters& schedule, const FormClock& clock, QWidget* parent)
    : SlidingRow(parent), id_(schedule.id), handle_(new DragHandle(this)), row_(new ScheduleRow(schedule, clock, this)) {
    setFixedHeight(kRowPitch);
    auto* layout = new QHBoxLayout(this);
    // The trailing padding keeps the controls clear of the scroll bar laid over it.
    layout->setContentsMargins(0, 0, kTrailingPadding, 0);
    layout->setSpacing(0);
    layout->addWidget(handle_);
    layout->addWidget(row_, 1, Qt::AlignVCenter);
}

QMenu* ScheduleListRow::makeContextMenu(QWidget* parent) {
    auto* menu = new RowMenu(parent);
    const Uuid id = id_;
    // The row is the connection's context, so an entry triggered after the row is gone calls
    // nothing.
    menu->addAction(QStringLiteral("Duplicate"), this, [this, id] { emit duplicateRequested(id); });
    menu->addSeparator();
    menu->setDestructive(menu->addAction(QStringLiteral("Delete"), this, [this, id] { emit deleteRequested(id); }));
    return menu;
}

void ScheduleListRow::popUpContextMenu(const QPoint& globalPos) {
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once and nobody holds the menu afterwards, so it deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ScheduleListRow::paintEvent(QPaintEvent*) {
    if (lifted_) {
        // Rows are otherwise transparent over the box's fill; a lifted one needs its own, or the
        // rows it passes over would show through. It goes without its separator.
        QPainter(this).fillRect(rect(), listBackground(palette()));
        return;
    }
    paintSeparator(*this);
}

void ScheduleListRow::setLifted(bool lifted) {
    if (lifted == lifted_) {
        return;
    }
    lifted_ = lifted;
    if (lifted) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 46));
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 2);
        setGraphicsEffect(shadow);
        // Siblings stack in the order they were made, so an early row would otherwise be dragged
        // beneath later ones.
        raise();
    } else {
        // Deletes the shadow too, as the widget owns its effect.
        setGraphicsEffect(nullptr);
    }
    update();
}

void ScheduleListRow::enterEvent(QEnterEvent* event) {
    emit pointerEntered(id_);
    SlidingRow::enterEvent(event);
}

void ScheduleListRow::leaveEvent(QEvent* event) {
    emit pointerLeft(id_);
    SlidingRow::leaveEvent(event);
}

PlusButton::PlusButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kPlusSize, kPlusSize);
    setAccessibleName(QStringLiteral("Add Schedule"));
    setToolTip(QStringLiteral("Add Schedule"));
}

void PlusButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.5 : 1.0);
    // A plus of medium weight at the size of 12-pixel text.
    const QPointF centre = QRectF(rect()).center();
    // Around the centre of the 22-pixel button, at 11, the strokes run from 5.5 to 16.5, plus 0.8
    // for each round cap.
    const double arm = 5.5;
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() + arm));
    if (hasFocus()) {
        // A pressed button is drawn at half opacity; its focus ring is not.
        painter.setOpacity(1);
        paintFocusRing(painter, palette(), QRectF(rect()).adjusted(1, 1, -1, -1), 5);
    }
}

AddScheduleRow::AddScheduleRow(QWidget* parent) : SlidingRow(parent), button_(new PlusButton(this)) {
    setFixedHeight(kRowPitch);
    setToolTip(QStringLiteral("Add Schedule"));
}

void AddScheduleRow::paintEvent(QPaintEvent*) {
    paintSeparator(*this);
}

void AddScheduleRow::resizeEvent(QResizeEvent*) {
    // Centres the button by hand, as the row has no layout.
    button_->move(kPlusInset, (height() - kPlusSize) / 2);
}

// bar_ reads scroll_ and addRow_ is parented to content_ in the initialisers. Members are
// initialised in the order of their declaration, so the class has to declare scroll_ and content_
// before their users.
ScheduleListBox::ScheduleListBox(const FormClock& clock, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      scroll_(new QScrollArea(this)),
      bar_(new ListScrollBar(scroll_->verticalScrollBar(), this)),
      content_(new QWidget),
      addRow_(new AddScheduleRow(content_)),
      outline_(new ListOutline(this)),
      autoScroll_(new QTimer(this)),
      builder_(new QTimer(this)) {
    setFixedWidth(kListWidth);
    autoScroll_->setInterval(kAutoScrollMs);
    autoScroll_->setTimerType(Qt::PreciseTimer);
    connect(autoScroll_, &QTimer::timeout, this, &ScheduleListBox::autoScrollTick);
    builder_->setSingleShot(true);
    // One turn of the builder: build for a few milliseconds, go back to the event loop, and rearm
    // while rows are missing. With no interval set the timer fires as soon as pending events are
    // handled.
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
    // The scroll area takes ownership of the content, which was made without a parent.
    scroll_->setWidget(content_);
    // setWidget turns the content's fill on, which would paint the rows in
    // the window colour over the box's own.
    content_->setAutoFillBackground(false);
    // The viewport is watched for its resizes, the content for the paint that sets off the
    // background building.
    scroll_->viewport()->installEventFilter(this);
    content_->installEventFilter(this);
    // Scrolling may overtake the builder; the rows that come into view are then built on the spot.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScheduleListBox::buildRowsInView);
    // Tab goes to the controls, not to the scroll area itself.
    scroll_->setFocusPolicy(Qt::NoFocus);
    connect(addRow_->button(), &QAbstractButton::clicked, this, &ScheduleListBox::addSchedule);
    outline_->raise();
    // Gives the box its geometry for an empty list: the add row alone.
    setSchedules({});
}

ScheduleListBox::~ScheduleListBox() {
    // Override cursors form a stack for the whole application, so the one a drag pushed has to be
    // popped even when the box dies in mid-drag.
    if (drag_) {
        QApplication::restoreOverrideCursor();
    }
}

QSize ScheduleListBox::sizeHint() const {
    return {kListWidth, listBoxHeight(schedules_.size())};
}

// Makes and wires a row but neither shows it nor adds it to rows_; the caller does both, at the
// index the schedule has in schedules_.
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
    // The content has no layout, so the size is set by hand here and in fitContent.
    row->resize(content_->width(), kRowPitch);
    watchPointer(row);
    return row;
}

void ScheduleListBox::setSchedules(std::vector<ScheduleParameters> schedules) {
    // Stopped first, so that a pending turn does not go on building for the new list.
    builder_->stop();
    for (ScheduleListRow* row : rows_) {
        delete row;
    }
    rows_.clear();
    schedules_ = std::move(schedules);
    // The order matters: the geometry follows from the new count, and buildRowsInView reads the
    // viewport's height to know how many rows it needs. rows_ is empty at placeRows, which
    // therefore places the add row alone.
    fitContent();
    placeRows(nullptr, 0);
    buildRowsInView();
    emit orderChanged();
}

// Builds rows from the front until rows_ holds `until` of them or the budget is spent, so rows_
// stays a gapless prefix of schedules_. A negative budget means no limit. The time is checked
// before each row, so the last one may run over.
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
        // A child made after its parent is on screen stays hidden until shown.
        row->show();
    }
}

void ScheduleListBox::buildRowsInView() {
    const int bottom = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
    // Rounds up, so that a row showing only in part counts: a bottom edge two and a half rows down
    // asks for 3.
    buildRows(static_cast<std::size_t>(std::max(0, bottom + kRowPitch - 1) / kRowPitch));
}

// Fits the box, its overlays and the content to the number of schedules. The resizes made here can
// lead back into this method through resizeEvent and the event filter; that ends because setting
// an unchanged size sends no further resize.
void ScheduleListBox::fitContent() {
    setFixedHeight(listBoxHeight(schedules_.size()));
    scroll_->setGeometry(rect());
    outline_->setGeometry(rect());
    // In the 480-pixel box the bar starts at 480 - 8 - 1 = 471, one pixel in from each edge it
    // touches, to stay clear of the outline.
    bar_->setGeometry(width() - ListScrollBar::kWidth - 1, 1, ListScrollBar::kWidth, height() - 2);
    bar_->setVisible(listScrolls(schedules_.size()));
    bar_->raise();
    // Raised last, to cover the bar as well as the rows.
    outline_->raise();
    const int width = scroll_->viewport()->width();
    // One pitch more than there are schedules, for the add row: 3 schedules make 4.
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
        // A sliding row has its target but not yet its place, so both are compared; with a null
        // curve it then jumps there.
        if (rows_[i]->targetY() != y || rows_[i]->y() != y) {
            rows_[i]->placeAt(y, curve, ms);
        }
    }
    // Counted from schedules_, not rows_, so the add row is in its final place while rows are
    // still being built.
    addRow_->placeAt(static_cast<int>(schedules_.size()) * kRowPitch, curve, ms);
}

// Expects the row already in rows_ and still hidden: placeRows then puts it straight in its place
// while the visible rows slide to make room, and only afterwards is it shown.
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

// Expects the row already out of rows_, so that nothing places or finds it while it fades. The
// widget lives on until the fade ends.
void ScheduleListBox::fadeOutAndDelete(QWidget* row) {
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setFocusPolicy(Qt::NoFocus);
    // A leaving row's controls must not be reached with Tab either.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
    // Focus left inside would vanish with the row, so the box takes it.
    if (row->hasFocus() || row->isAncestorOf(QApplication::focusWidget())) {
        setFocus();
    }
    QPropertyAnimation* fade = opacityFade(row, 1.0, 0.0);
    connect(fade, &QAbstractAnimation::finished, row, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ScheduleListBox::addSchedule() {
    // With the rows complete, the two push_backs below land on the same index.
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
    // The index of the copy, or nothing when the id is not in the list.
    const auto index = duplicateInList(schedules_, id);
    if (!index) {
        return;
    }
    ScheduleListRow* row = makeRow(schedules_[*index]);
    // Inserted at the same index as in schedules_; the rows behind it slide down one pitch.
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
        // Out of rows_ before placeRows, so the row fades where it stands while those below close
        // up over it.
        rows_.erase(found);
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
    // False when the list refuses the move, so nothing is redrawn or announced then.
    if (!from || !moveInList(schedules_, id, direction)) {
        return;
    }
    // Signed arithmetic, as the direction may be negative: row 2 moved by -1 goes to 1. The swap
    // below is enough because a move is by one place.
    const auto to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*from) + direction);
    std::swap(rows_[*from], rows_[to]);
    const QEasingCurve curve = springCurve();
    placeRows(&curve, kSpringMs);
    emit orderChanged();
    emit schedulesChanged();
}

void ScheduleListBox::editSchedule(const ScheduleParameters& schedule) {
    const auto index = indexOf(schedules_, schedule.id);
    // An unknown id or an unchanged schedule ends here, which also stops an edit from echoing back
    // and forth.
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

// Finds a row among those already built and builds none, so null may also mean that the row is yet
// to come. Hovering uses this one; rowFor completes the rows first.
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
    // The overlaid bar, not the scroll area's hidden one.
    return bar_;
}

std::vector<QWidget*> ScheduleListBox::tabChain() {
    completeRows();
    std::vector<QWidget*> chain;
    for (ScheduleListRow* row : rows_) {
        // Reads the rows in list order, so the chain has to be fetched again after orderChanged.
        const std::vector<QWidget*> stops = row->row()->tabStops();
        chain.insert(chain.end(), stops.begin(), stops.end());
    }
    chain.push_back(addRow_->button());
    return chain;
}

void ScheduleListBox::scrollToAddRow() {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The row's target, not its y(): after an addition it is still sliding down.
    const int bottom = addRow_->targetY() + kRowPitch;
    // A bottom at 600 in a viewport 400 high asks for 200; a list that fits is clamped to where it
    // already is.
    const int wanted = std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum());
    if (wanted == bar->value()) {
        return;
    }
    // Without a start value the animation starts from the bar's current one.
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
        // Null if the row was deleted under the pointer; there is no handle left to hide then.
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
        // Checked at each paint of the content, as long as rows are missing and the builder is
        // idle.
        builder_->start();
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched->isWidgetType() && (moveByKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)) ||
                                        openRowMenu(static_cast<QWidget*>(watched), event))) {
            // True keeps the key from the control that has the focus.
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
        if (watched->isWidgetType() && filterRowPointer(static_cast<QWidget*>(watched), event)) {
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The list row a control belongs to, or nullptr outside any row.
ScheduleListRow* enclosingRow(QWidget* widget) {
    // Ends at a row or at null, which is what makes the static_cast below valid.
    while (widget && !qobject_cast<ScheduleListRow*>(widget)) {
        widget = widget->parentWidget();
    }
    return static_cast<ScheduleListRow*>(widget);
}

}  // namespace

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
    // The key counts as handled even at the list's ends, where nothing moves, so it does not reach
    // the control.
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
        // A key press has no position of its own, so the menu opens at the centre of the focused
        // control.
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
        // Installing the same filter again merely moves it to the front, so calling this once more
        // for a row that gained controls does not handle events twice.
        child->installEventFilter(this);
    }
}

// Tells a click from a drag. The press is noted but let through; moves are let through until they
// pass the threshold, and from then on moves and the release are kept from the controls.
bool ScheduleListBox::filterRowPointer(QWidget* widget, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || drag_) {
            return false;
        }
        const ScheduleListRow* row = enclosingRow(widget);
        if (!row) {
            return false;
        }
        // A press that a control ignores arrives again for its parent and is noted anew, with the
        // same row and position.
        press_ = Press{row->id(), mouse->globalPosition().y(), widget};
        return false;
    }
    if (!press_) {
        return false;
    }
    // Global coordinates, because the widget itself travels with the drag.
    const double translation = mouse->globalPosition().y() - press_->startY;
    if (event->type() == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        // The threshold applies before the drag only: once it runs, coming back to within 3 pixels
        // moves the row back instead of freezing it.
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
        // Consumed, so that a drop does not click the control beneath.
        return true;
    }
    return false;
}

void ScheduleListBox::dragChanged(const Uuid& id, double translation) {
    // A drag shifts rows by index up to the list's end, so each needs its widget.
    completeRows();
    const auto index = indexOf(schedules_, id);
    if (!index) {
        return;
    }
    if (!drag_) {
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        const double offset = scrollOffset();
        // The scroll offset and its value at the start are equal at first, so their difference
        // counts what is scrolled during the drag.
        drag_ = RowDrag{id, 0, offset, offset};
        scrollRemainder_ = 0;
        rows_[*index]->setLifted(true);
        autoScroll_->start();
    }
    drag_->translation = translation;
    layoutDrag();
}

void ScheduleListBox::layoutDrag() {
    const auto from = drag_ ? indexOf(schedules_, drag_->id) : std::nullopt;
    if (!from) {
        return;
    }
    const DragLayout layout = dragLayout(*drag_, *from, schedules_.size());
    const QEasingCurve spring = springCurve();
    for (std::size_t j = 0; j < rows_.size(); ++j) {
        const int y = static_cast<int>(j) * kRowPitch + static_cast<int>(std::lround(rowOffset(layout, j)));
        if (j == *from) {
            // The dragged row follows the pointer without easing; the others spring aside.
            rows_[j]->placeAt(y);
        } else {
            rows_[j]->placeAt(y, &spring, kSpringMs);
        }
    }
}

void ScheduleListBox::dragEnded() {
    autoScroll_->stop();
    if (!drag_) {
        return;
    }
    QApplication::restoreOverrideCursor();
    // Copied before the reset: the layout below still needs it, while receivers of the signals
    // must find no drag running.
    const RowDrag drag = *drag_;
    drag_.reset();
    const auto from = indexOf(schedules_, drag.id);
    if (!from) {
        // The schedule left the list during the drag, so the rest settle in plain order.
        placeRows(nullptr, 0);
        return;
    }
    const DragLayout layout = dragLayout(drag, *from, schedules_.size());
    rows_[*from]->setLifted(false);
    const QEasingCurve spring = springCurve();
    // Dropped where it came from: it springs back and nothing is announced.
    if (layout.to == *from) {
        placeRows(&spring, kSpringMs);
        return;
    }
    moveInList(schedules_, *from, layout.to);
    // The same move on both vectors keeps row and schedule at one index.
    moveInList(rows_, *from, layout.to);
    placeRows(&spring, kSpringMs);
    emit orderChanged();
    emit schedulesChanged();
}

bool ScheduleListBox::isAutoScrolling() const {
    return autoScroll_->isActive();
}

void ScheduleListBox::autoScrollTick() {
    const auto from = drag_ ? indexOf(schedules_, drag_->id) : std::nullopt;
    if (!from) {
        autoScroll_->stop();
        return;
    }
    // The dragged row's top in content coordinates: its resting place, plus the pointer's travel,
    // plus what was scrolled since the start. At index 2, moved by 30 while the list scrolled from
    // 20 to 50, it is two pitches + 60.
    const double top = static_cast<double>(*from) * kRowPitch + drag_->translation + drag_->scroll - drag_->scrollAtStart;
    const double visibleTop = scrollOffset();
    const double visibleBottom = visibleTop + scroll_->viewport()->height();
    const double step = autoScrollStep(top, drag_->translation, visibleTop, visibleBottom);
    if (step != 0) {
        scrollBy(step);
    }
    // Only a tick that really scrolled lays the rows out again.
    const double offset = scrollOffset();
    // Compared with the bar itself, so scrolling by other means during the drag, such as the
    // wheel, is picked up at the next tick too.
    if (offset != drag_->scroll) {
        drag_->scroll = offset;
        layoutDrag();
    }
}

double ScheduleListBox::scrollOffset() const {
    return scroll_->verticalScrollBar()->value();
}

void ScheduleListBox::scrollBy(double delta) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The bar takes whole pixels, so the fraction is carried over. From 10, steps of 0.4 reach
    // 10.4, 10.8 and 11.2; the third moves the bar to 11 and keeps 0.2. Without the remainder such
    // slow steps would not move it at all.
    const double target = std::clamp(bar->value() + scrollRemainder_ + delta, 0.0, static_cast<double>(bar->maximum()));
    const double whole = std::floor(target);
    scrollRemainder_ = target - whole;
    if (static_cast<int>(whole) != bar->value()) {
        bar->setValue(static_cast<int>(whole));
    }
}

void ScheduleListBox::hideEvent(QHideEvent* event) {
    // The list off screen (the window closing) ends the auto-scroll, and a
    // drag with it, changing nothing; the cursor must not stay a hand.
    cancelDrag();
    QWidget::hideEvent(event);
}

void ScheduleListBox::cancelDrag() {
    autoScroll_->stop();
    press_.reset();
    if (!drag_) {
        return;
    }
    QApplication::restoreOverrideCursor();
    // Before the reset, since the id is read from drag_.
    if (ScheduleListRow* row = rowFor(drag_->id)) {
        row->setLifted(false);
    }
    drag_.reset();
    // schedules_ was not reordered during the drag, so placing by index restores the old order, at
    // once and without a slide.
    placeRows(nullptr, 0);
}

}  // namespace dawnlet
