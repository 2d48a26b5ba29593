#pragma once

#include <QDateTime>
#include <QDateTimeEdit>
#include <QWidget>

#include <optional>

#include "model/schedule.h"

namespace dawnlet {

// The fields keep their values as instants in one fixed calendar, Gregorian
// in UTC, so that neither the user's zone nor a change of clocks can shift
// what is edited.
//   2001-01-01 h:m UTC stands for the time (or length) h:m;
//   y-mo-d 12:00 UTC stands for the date y-mo-d.
// Nothing when the record names no such instant (hour 25, 30 February).
[[nodiscard]] std::optional<QDateTime> fixedInstant(TimeOfDay time);
[[nodiscard]] std::optional<QDateTime> fixedInstant(CalendarDate date);
[[nodiscard]] TimeOfDay timeOfDayIn(const QDateTime& fixed);
[[nodiscard]] CalendarDate calendarDateIn(const QDateTime& fixed);

// The record's own numbers in a field's format, for a record that names no
// instant: {24, 0} → "24:00"; {2027, 2, 30} in "dd/MM/yyyy" → "30/02/2027".
[[nodiscard]] QString recordText(TimeOfDay time);
[[nodiscard]] QString recordText(CalendarDate date, const QString& format);

// A flat editor of a time or date on a rounded tint, 22 pixels high: no
// frame, no buttons, arrow keys step the focused section. Its width is that
// of the widest text its format can show, so typing never changes it.
//
// As in the date and time fields of desktops, a click chooses the section
// under the pointer (typing then replaces it), and a section typed full (two
// digits, or one that no second digit could follow, such as a 3 in the hour)
// hands over to the next: typing 2359 into the hour gives 23:59.
//
// A record that names no instant (a hand-written "24:00", 30 February) shows
// its own numbers, whole (the field widens for "100:00"), not some other
// value, and nothing is written until the user edits the field; that edit
// starts from the nearest value the field can hold (23:00 for 24:00, 28
// February for the 30th), and a first step (arrow key, wheel) lands on that
// value itself: Down on 100:00 gives 23:00.
//
// Without the focus a field leaves the wheel to what scrolls around it; with
// it, the wheel steps the chosen section. In a 12-hour format "a" and "p"
// choose AM and PM.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    using Fill = QColor (*)(const QPalette&);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] QDateTimeEdit* editor() const { return editor_; }

protected:
    FieldBox(const QString& format, Fill fill, QWidget* parent);
    // Shows the record without telling anyone: its instant `fixed`, or when
    // it names none, its `text` over the `nearest` instant.
    void display(const std::optional<QDateTime>& fixed, const QDateTime& nearest, const QString& text);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    // A FieldEditor, of date_time_fields.cpp.
    QDateTimeEdit* editor_;

private:
    void fitWidth();
    [[nodiscard]] QString shownInstead() const;

    QString format_;
    Fill fill_;
};

// A time of day, in the user's locale format (12- or 24-hour), or, with
// isDuration, a length of time on the 24-hour clock ("08:00").
class TimeField final : public FieldBox {
    Q_OBJECT
public:
    TimeField(bool isDuration, Fill fill, QWidget* parent = nullptr);

    // Changes what is shown; sends no timeEdited.
    void setTime(TimeOfDay time);
    // What is shown: the last value set or edited.
    [[nodiscard]] TimeOfDay time() const { return time_; }

signals:
    // The user changed the value.
    void timeEdited(dawnlet::TimeOfDay time);

private:
    TimeOfDay time_;
};

// A calendar date in the user's locale format, on the 6 % tint.
class DateField final : public FieldBox {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    void setDate(CalendarDate date);
    [[nodiscard]] CalendarDate date() const { return date_; }

signals:
    void dateEdited(dawnlet::CalendarDate date);

private:
    CalendarDate date_;
};

}  // namespace dawnlet
