#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include <array>

#include "menubar/popup_menu.h"
#include "model/schedule.h"

class QAction;
class QMenu;

namespace dawnlet {

// The form's menus: a program menu (PopupMenu) with a 1-pixel edge in the
// separators' colour, which stands out from the menu by 3:1, so that an open
// menu stands apart from the list box behind it in dark appearances, whose
// greys lie two steps apart.
class EdgedMenu : public PopupMenu {
    Q_OBJECT
public:
    using PopupMenu::PopupMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The frequency of a schedule as a pull-down button: closed, it reads as the
// current choice ("Weekly"); open, it lists Daily, Weekly and Once with a
// mark at the current one. Space and Enter open it. 90 pixels wide. While
// open, assistive technologies find the menu as the button's child, the
// highlighted entry focused.
class FrequencyMenu final : public QPushButton {
    Q_OBJECT
public:
    explicit FrequencyMenu(QWidget* parent = nullptr);

    // Retitles the button and moves the mark; sends nothing.
    void setFrequency(Frequency frequency);
    [[nodiscard]] Frequency frequency() const { return frequency_; }
    [[nodiscard]] QMenu* choices() const { return menu_; }

signals:
    // The user chose an entry, also the current one.
    void frequencyChosen(dawnlet::Frequency frequency);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* menu_;
    std::array<QAction*, 3> entries_{};
    Frequency frequency_ = Frequency::daily;
};

// One day of the weekday picker: the day's two letters ("Mo") in a 22-pixel
// high rounded cell, accent-filled with white text while on. Its accessible
// name is the day's English name ("Monday"); Space toggles it.
class DayCell final : public QAbstractButton {
    Q_OBJECT
public:
    DayCell(Weekday day, QWidget* parent = nullptr);

    [[nodiscard]] Weekday day() const { return day_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    Weekday day_;
};

// "Monday" ... "Sunday", whatever the user's language.
[[nodiscard]] QString englishDayName(Weekday day);

// Seven day cells, Monday first, 3 pixels apart. A click on a cell sends the
// set with that day flipped: Su on {Mo, Su} gives {Mo}.
class WeekdayPicker final : public QWidget {
    Q_OBJECT
public:
    explicit WeekdayPicker(QWidget* parent = nullptr);

    // Sets the cells; sends nothing.
    void setDays(WeekdaySet days);
    [[nodiscard]] WeekdaySet days() const { return days_; }
    [[nodiscard]] DayCell* cell(Weekday day) const { return cells_[static_cast<std::size_t>(day)]; }

signals:
    void daysChosen(dawnlet::WeekdaySet days);

private:
    std::array<DayCell*, 7> cells_{};
    WeekdaySet days_;
};

}  // namespace dawnlet
