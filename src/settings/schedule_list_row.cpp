/*
 * Draws and animates the rows that a schedule list box stacks: schedule rows with a grip that
 * fades in and out, and a closing row holding the plus button. Both kinds share the sliding base,
 * where a move is either a jump or an animation that feeds y values back into the widget's
 * position. Schedule rows change nothing in the list themselves: menu choices, move requests and
 * pointer crossings leave as signals carrying the row's current id. That id can change, because a
 * row may be handed another schedule after it is built.
 */
#include "settings/schedule_list_row.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QToolTip>
#include <QVariantAnimation>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/row_controls.h"
#include "settings/schedule_row.h"

namespace dawnlet {
namespace {

constexpr int kHandleColumn = 20;
constexpr int kTrailingPadding = 10;
constexpr int kPlusInset = 15;
constexpr int kPlusSize = 22;

// Fills the lowest pixel line inside the row, y = 41 in a row 42 high, so stacked rows need no gap
// between them.
void paintSeparator(QWidget& row) {
    QPainter painter(&row);
    painter.fillRect(QRect(0, row.height() - 1, row.width(), 1), separatorFill(row.palette()));
}

// Text stands out from what is behind it by this much.
constexpr double kTextContrast = 4.5;

// Delete in red, as a step that cannot be taken back; a lighter red on a
// dark menu, where the red itself reads at under 3:1.
class RowMenu final : public EdgedMenu {
public:
    using EdgedMenu::EdgedMenu;
    // The action is kept for comparison by address and is not dereferenced.
    void setDestructive(const QAction* action) { destructive_ = action; }

protected:
    // The base class fills the option first; the red then replaces its text colours. Three palette
    // roles are set so that the colour holds whichever of them the style draws text with.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        EdgedMenu::initStyleOption(option, action);
        if (action == destructive_) {
            const QColor red = withContrast(QColor(0xd7, 0x30, 0x2a), palette().color(QPalette::Window), kTextContrast);
            option->palette.setColor(QPalette::Text, red);
            option->palette.setColor(QPalette::WindowText, red);
            option->palette.setColor(QPalette::ButtonText, red);
        }
    }

private:
    const QAction* destructive_ = nullptr;
};

}  // namespace

SlidingRow::SlidingRow(QWidget* parent) : QWidget(parent), slide_(new QVariantAnimation(this)) {
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { move(x(), value.toInt()); });
}

void SlidingRow::placeAt(int y, const QEasingCurve* curve, int ms) {
    // A repeated request for the place already being glided to leaves the animation alone, as
    // restarting it would stretch the slide. Without a curve the call goes on and jumps.
    if (curve != nullptr && y == targetY_ && isSliding()) {
        return;
    }
    targetY_ = y;
    // Stopping the animation before a jump keeps a later frame from pulling the row off y again.
    if (curve == nullptr || !isVisible() || (!isSliding() && this->y() == y)) {
        slide_->stop();
        move(x(), y);
        return;
    }
    // start() does nothing on a running animation, so it is stopped first. The new slide begins
    // where the row is now: one caught at 60 on its way to 84 and sent to 126 glides from 60.
    slide_->stop();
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
    // Pointer events over the grip go to the row beneath it.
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
    // Starting from the present opacity avoids a flash when the pointer leaves early: a handle at
    // 0.4 fades from 0.4 to 0.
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
    // In a column 20 wide and 42 high this gives left 7 and top 16, so dots start at x 7 and 11
    // and at y 16, 20 and 24.
    const double left = (width() - 6) / 2.0;
    const double top = (height() - 10) / 2.0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            painter.drawEllipse(QRectF(left + column * 4, top + row * 4, 2, 2));
        }
    }
}

ScheduleListRow::ScheduleListRow(const ScheduleParameters& schedule, const TimeSource& clock, QWidget* parent)
    : SlidingRow(parent), id_(schedule.id), handle_(new DragHandle(this)), row_(new ScheduleRow(schedule, clock, this)) {
    setFixedHeight(kRowPitch);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, kTrailingPadding, 0);
    layout->setSpacing(0);
    layout->addWidget(handle_);
    // The stretch gives the schedule's row all the width left over: 450 of 480 pixels after the
    // handle and the trailing padding.
    layout->addWidget(row_, 1, Qt::AlignVCenter);
}

void ScheduleListRow::showSchedule(const ScheduleParameters& schedule) {
    id_ = schedule.id;
    row_->setSchedule(schedule);
    handle_->setShown(false);
}

QMenu* ScheduleListRow::makeContextMenu(QWidget* parent) {
    auto* menu = new RowMenu(parent);
    // The menu keeps its own copy of the id, so its actions still name the schedule it was opened
    // for if showSchedule changes id_ meanwhile.
    const Uuid id = id_;
    menu->addAction(QStringLiteral("Duplicate"), this, [this, id] { emit duplicateRequested(id); });
    menu->addSeparator();
    menu->setDestructive(menu->addAction(QStringLiteral("Delete"), this, [this, id] { emit deleteRequested(id); }));
    return menu;
}

void ScheduleListRow::popUpContextMenu(const QPoint& globalPos) {
    QMenu* menu = makeContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ScheduleListRow::paintEvent(QPaintEvent*) {
    // A lifted row passes over others, so it paints a background behind its controls.
    if (lifted_) {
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
        // The widget takes ownership of the effect, and passing nullptr below deletes it. raise()
        // has no counterpart there: putting a row down leaves its stacking order as it is.
        setGraphicsEffect(shadow);
        raise();
    } else {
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
    // The button has no text, so the name has to be given here.
    setAccessibleName(QStringLiteral("Add Schedule"));
}

void PlusButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.5 : 1.0);
    // A plus of medium weight at the size of 12-pixel text.
    const QPointF centre = QRectF(rect()).center();
    // QRectF puts the centre of a 22-pixel button at 11, where QRect's whole-number centre would
    // be 10. The arms run from 5.5 to 16.5, and the round caps add 0.8 at each end.
    const double arm = 5.5;
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() + arm));
    if (hasFocus()) {
        // Back to full strength, so that the focus ring doesn't dim while the button is pressed.
        painter.setOpacity(1);
        paintFocusRing(painter, palette(), QRectF(rect()).adjusted(1, 1, -1, -1), 5);
    }
}

AddScheduleRow::AddScheduleRow(QWidget* parent) : SlidingRow(parent), button_(new PlusButton(this)) {
    setFixedHeight(kRowPitch);
}

bool AddScheduleRow::event(QEvent* event) {
    // Shown by hand rather than set as the tooltip, which assistive
    // technologies would read out as the description of the row and of the
    // button within it, repeating the button's name.
    if (event->type() == QEvent::ToolTip) {
        // Hovering the button gets here too, since a widget without a tooltip of its own passes
        // the event to its parent.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), addScheduleTip(), this);
        return true;
    }
    return SlidingRow::event(event);
}

QString AddScheduleRow::addScheduleTip() {
    return QStringLiteral("Add Schedule");
}

void AddScheduleRow::paintEvent(QPaintEvent*) {
    paintSeparator(*this);
}

void AddScheduleRow::resizeEvent(QResizeEvent*) {
    // No layout holds the button, so it is centred here: y is 10 in a row 42 high.
    button_->move(kPlusInset, (height() - kPlusSize) / 2);
}

ScheduleListRow* enclosingRow(QWidget* widget) {
    // The loop ends at a row or at nullptr, which makes the static_cast below valid in both cases.
    // Parents are followed across windows, so a menu parented to a row finds that row.
    while (widget && !qobject_cast<ScheduleListRow*>(widget)) {
        widget = widget->parentWidget();
    }
    return static_cast<ScheduleListRow*>(widget);
}

}  // namespace dawnlet
