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

// A flat editor of a time or date on a rounded tint, 22 pixels high: no
// frame, no buttons, arrow keys step the focused section. Its width is that
// of the widest text its format can show, so typing never changes it.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    using Fill = QColor (*)(const QPalette&);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] QDateTimeEdit* editor() const { return editor_; }

protected:
    FieldBox(const QString& format, Fill fill, QWidget* parent);
    // Shows the instant without telling anyone; the record's own value when
    // it names an instant, otherwise the current instant.
    void display(const std::optional<QDateTime>& fixed);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    QDateTimeEdit* editor_;

private:
    void fitWidth();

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
    [[nodiscard]] TimeOfDay time() const;

signals:
    // The user changed the value.
    void timeEdited(dawnlet::TimeOfDay time);
};

// A calendar date in the user's locale format, on the 6 % tint.
class DateField final : public FieldBox {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    void setDate(CalendarDate date);
    [[nodiscard]] CalendarDate date() const;

signals:
    void dateEdited(dawnlet::CalendarDate date);
};

}  // namespace dawnlet
