/*
 * Provides the controls of a schedule's row: a button with a menu of frequencies and a strip of
 * day cells. Both hold the stored value and treat a click as a request: they put the old value
 * back on screen, then emit the wanted one. The display changes when the owner answers with
 * setFrequency or setDays, which emit none of the controls' own signals.
 */
#include "settings/row_controls.h"

#include <QAccessible>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "menubar/popup_menu.h"
#include "settings/form_style.h"

namespace dawnlet {
namespace {

constexpr int kMenuWidth = 90;
constexpr int kCellHeight = 22;
constexpr int kCellTextPadding = 4;
constexpr int kCellRadius = 5;
constexpr int kCellSpacing = 3;
// The menu's order, and the index shared with entries_: weekly is entry 1.
constexpr std::array<Frequency, 3> kFrequencies = {Frequency::daily, Frequency::weekly, Frequency::once};

}  // namespace

void EdgedMenu::paintEvent(QPaintEvent* event) {
    // The menu paints first, or it would cover the edge.
    PopupMenu::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(separatorColour(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

FrequencyMenu::FrequencyMenu(QWidget* parent) : QPushButton(parent), menu_(new EdgedMenu(this)) {
    setFixedWidth(kMenuWidth);
    setFocusPolicy(Qt::StrongFocus);
    // One choice of three: the styles mark the current entry as a radio
    // item, not as a check box.
    auto* group = new QActionGroup(menu_);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (std::size_t i = 0; i < kFrequencies.size(); ++i) {
        const Frequency choice = kFrequencies[i];
        QAction* entry = menu_->addAction(QString::fromUtf8(textValue(choice)));
        entry->setCheckable(true);
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, choice] {
            // The mark follows the stored value, not the click.
            setFrequency(frequency_);
            // Emitted after the mark is put back, so that a receiver calling setFrequency at once
            // has the last word.
            emit frequencyChosen(choice);
        });
        entries_[i] = entry;
    }
    setMenu(menu_);
    // Assistive technologies learn that the button now has the menu as its
    // child (see accessibility.cpp), once the menu is on screen.
    menu_->installEventFilter(this);
    // The menu opens with the current entry under the keyboard, as a
    // pop-up button's does.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // The position found is used as an index unchecked, so the frequency has to be one of
        // kFrequencies.
        const auto current = std::find(kFrequencies.begin(), kFrequencies.end(), frequency_);
        menu_->setActiveAction(entries_[static_cast<std::size_t>(current - kFrequencies.begin())]);
    });
    // Last, since it sets the marks through entries_, which the loop above fills.
    setFrequency(Frequency::daily);
}

void FrequencyMenu::setFrequency(Frequency frequency) {
    frequency_ = frequency;
    setText(QString::fromUtf8(textValue(frequency)));
    for (std::size_t i = 0; i < kFrequencies.size(); ++i) {
        // setChecked does not emit triggered, so moving the mark cannot announce a choice.
        entries_[i]->setChecked(kFrequencies[i] == frequency);
    }
}

bool FrequencyMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        if (event->type() == QEvent::Show) {
            QAccessibleEvent added(menu_, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&added);
        }
        // The flags name the states that changed, not their new values, so both are set on opening
        // and on closing alike.
        QAccessibleStateChangeEvent expanded(this, [] {
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            return changed;
        }());
        QAccessible::updateAccessibility(&expanded);
    }
    // The event is only observed here; the menu still gets it.
    return QPushButton::eventFilter(watched, event);
}

void FrequencyMenu::keyPressEvent(QKeyEvent* event) {
    // Outside a dialog a push button ignores Enter; here it opens the menu.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showMenu();
        return;
    }
    QPushButton::keyPressEvent(event);
}

QString englishDayName(Weekday day) {
    static const std::array<QString, 7> names = {
        QStringLiteral("Monday"), QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
        QStringLiteral("Friday"), QStringLiteral("Saturday"), QStringLiteral("Sunday")};
    // Relies on Weekday counting from Monday as 0 to Sunday as 6.
    return names[static_cast<std::size_t>(day)];
}

DayCell::DayCell(Weekday day, QWidget* parent) : QAbstractButton(parent), day_(day) {
    setCheckable(true);
    setText(QString::fromUtf8(textValue(day)));
    setAccessibleName(englishDayName(day));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DayCell::sizeHint() const {
    // Text 16 pixels wide gives a cell of 16 + 2 * 4 = 24.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kCellTextPadding, kCellHeight};
}

void DayCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colours.color(QPalette::Highlight) : fieldTint(colours));
    if (isDown()) {
        painter.setOpacity(0.7);
    }
    painter.drawRoundedRect(QRectF(rect()), kCellRadius, kCellRadius);
    // Back to full strength, so that a press dims the fill but not the letters.
    painter.setOpacity(1);
    painter.setPen(isChecked() ? QColor(Qt::white) : colours.color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        // One pixel inwards with the radius one less, 4 instead of 5, so that the ring runs
        // parallel to the cell's edge.
        paintFocusRing(painter, colours, QRectF(rect()).adjusted(1, 1, -1, -1), kCellRadius - 1);
    }
}

WeekdayPicker::WeekdayPicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kCellSpacing);
    for (Weekday day : kAllWeekdays) {
        auto* dayCell = new DayCell(day, this);
        layout->addWidget(dayCell, 0, Qt::AlignVCenter);
        cells_[static_cast<std::size_t>(day)] = dayCell;
        // Starts from the stored days, not the cell's state, which the click has already flipped.
        // With {Mo, Su} stored, a click on Su builds {Mo}, turns Su back on and emits {Mo}; the
        // owner's setDays({Mo}) then turns it off.
        connect(dayCell, &QAbstractButton::clicked, this, [this, day] {
            WeekdaySet chosen = days_;
            if (chosen.contains(day)) {
                chosen.erase(day);
            } else {
                chosen.insert(day);
            }
            // Until the new set comes back, the cell shows the stored one.
            setDays(days_);
            emit daysChosen(chosen);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WeekdayPicker::setDays(WeekdaySet days) {
    days_ = days;
    for (DayCell* dayCell : cells_) {
        // Emits toggled at most, not clicked, so the handler above does not run.
        dayCell->setChecked(days.contains(dayCell->day()));
    }
}

}  // namespace dawnlet
