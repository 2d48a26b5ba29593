#pragma once

#include <QWidget>

#include <vector>

#include "model/schedule.h"
#include "time/time_source.h"

class QLabel;

namespace dawnlet {

class DateField;
class FrequencyMenu;
class TimeField;
class ToggleSwitch;
class WeekdayPicker;

// One schedule as a sentence of controls, 9 pixels apart:
//   daily:  [Daily ▾] at [08:00]                                  (switch)
//   weekly: [Weekly ▾] on Mo Tu We Th Fr Sa Su at [06:45]         (switch)
//   once:   [Once ▾] on [02/01/2027] at [09:30]                   (switch)
// Every edit goes out at once as the whole changed schedule; the row itself
// shows what it is given (setSchedule), never its own guess. A change to
// once from another frequency also proposes the next day on which the time
// lies ahead (withFrequency). The day cells and the date field are made when
// the row first shows a weekly or a once schedule: most rows never need both.
class ScheduleRow final : public QWidget {
    Q_OBJECT
public:
    ScheduleRow(const ScheduleParameters& schedule, const TimeSource& clock, QWidget* parent = nullptr);

    // Shows `schedule`, touching only the controls whose value differs.
    void setSchedule(const ScheduleParameters& schedule);
    [[nodiscard]] const ScheduleParameters& schedule() const { return schedule_; }

    [[nodiscard]] FrequencyMenu* frequencyMenu() const { return frequency_; }
    // nullptr until the row has shown a weekly schedule.
    [[nodiscard]] WeekdayPicker* weekdayPicker() const { return weekdays_; }
    // nullptr until the row has shown a once schedule.
    [[nodiscard]] DateField* dateField() const { return date_; }
    [[nodiscard]] TimeField* timeField() const { return time_; }
    [[nodiscard]] ToggleSwitch* enabledSwitch() const { return enabled_; }
    // "at" for daily, "on" otherwise; 16 pixels wide whatever the word.
    [[nodiscard]] QLabel* connectingWord() const { return connecting_; }
    [[nodiscard]] QLabel* atWord() const { return at_; }
    // The controls a Tab stops at, in reading order: the menu, the day cells
    // or the date, the time, the switch.
    [[nodiscard]] std::vector<QWidget*> tabStops() const;

signals:
    void edited(const dawnlet::ScheduleParameters& schedule);
    // The day cells or the date field were just made.
    void controlsAdded(QWidget* controls);

private:
    void showFrequencyGroup(Frequency frequency);
    void write(const ScheduleParameters& schedule);

    ScheduleParameters schedule_;
    const TimeSource& clock_;
    FrequencyMenu* frequency_;
    QLabel* connecting_;
    WeekdayPicker* weekdays_ = nullptr;
    DateField* date_ = nullptr;
    QLabel* at_;
    TimeField* time_;
    ToggleSwitch* enabled_;
};

}  // namespace dawnlet
