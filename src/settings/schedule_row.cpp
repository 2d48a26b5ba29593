/*
 * Lays out one schedule as a line of edit controls and turns each control's edit into a complete
 * new schedule. A control's handler copies the held schedule, changes the copy and passes it to
 * write, which updates the row through setSchedule and then emits it. The held schedule is
 * therefore both the base for the next edit and the old value that setSchedule compares with.
 * Controls for weekly and once schedules are created on first need and afterwards only shown or
 * hidden.
 */
#include "settings/schedule_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include <utility>

#include "settings/date_time_fields.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/row_controls.h"
#include "settings/toggle_switch.h"

namespace dawnlet {
namespace {

constexpr int kSpacing = 9;
constexpr int kConnectingWordWidth = 16;

// The schedule with one field set, as one control's edit makes it.
template <typename Field, typename Value>
ScheduleParameters changed(ScheduleParameters schedule, Field ScheduleParameters::*field, Value value) {
    schedule.*field = std::move(value);
    return schedule;
}

}  // namespace

// Keeps a reference to the clock, so the clock must outlive the row.
ScheduleRow::ScheduleRow(const ScheduleParameters& schedule, const TimeSource& clock, QWidget* parent)
    : QWidget(parent),
      schedule_(schedule),
      clock_(clock),
      frequency_(new FrequencyMenu(this)),
      connecting_(new QLabel(this)),
      at_(new QLabel(QStringLiteral("at"), this)),
      time_(new TimeField(false, &fieldTint, this)),
      enabled_(new ToggleSwitch(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    // A fixed width keeps the controls to its right from shifting when the word changes.
    connecting_->setFixedWidth(kConnectingWordWidth);
    at_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    time_->editor()->setAccessibleName(QStringLiteral("Time"));
    enabled_->setAccessibleName(QStringLiteral("Enabled"));
    for (QWidget* child : std::initializer_list<QWidget*>{frequency_, connecting_, at_, time_}) {
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    layout->addWidget(enabled_, 0, Qt::AlignVCenter);

    frequency_->setFrequency(schedule_.frequency);
    time_->setTime(schedule_.time);
    enabled_->setChecked(schedule_.isEnabled);
    // May emit controlsAdded before a caller can connect to it; after construction, ask
    // weekdayPicker() and dateField() for controls made here.
    showFrequencyGroup(schedule_.frequency);

    connect(frequency_, &FrequencyMenu::frequencyChosen, this, [this](Frequency chosen) {
        // The time and calendar are read when the choice is made, not when the row is built.
        write(withFrequency(schedule_, chosen, clock_.now(), clock_.calendar()));
    });
    connect(time_, &TimeField::timeEdited, this,
            [this](TimeOfDay clockTime) { write(changed(schedule_, &ScheduleParameters::time, clockTime)); });
    connect(enabled_, &ToggleSwitch::clicked, this,
            [this](bool on) { write(changed(schedule_, &ScheduleParameters::isEnabled, on)); });
}

void ScheduleRow::write(const ScheduleParameters& schedule) {
    // Shown first, so that whatever the list does with the edit finds the
    // row already up to date.
    setSchedule(schedule);
    emit edited(schedule);
}

void ScheduleRow::setSchedule(const ScheduleParameters& schedule) {
    // Both comparisons matter: the menu may already show a newly chosen frequency while schedule_
    // still holds the old one.
    if (schedule.frequency != schedule_.frequency || schedule.frequency != frequency_->frequency()) {
        frequency_->setFrequency(schedule.frequency);
        showFrequencyGroup(schedule.frequency);
    }
    // A picker just made by showFrequencyGroup was filled from the old schedule_, so the new days
    // are applied after that call.
    if (weekdays_ && schedule.weekdays != weekdays_->days()) {
        weekdays_->setDays(schedule.weekdays);
    }
    if (date_) {
        date_->setDate(schedule.date);
    }
    time_->setTime(schedule.time);
    if (schedule.isEnabled != enabled_->isChecked()) {
        enabled_->setChecked(schedule.isEnabled);
    }
    // Assigned last, because the frequency test above needs the previous value.
    schedule_ = schedule;
}

void ScheduleRow::showFrequencyGroup(Frequency frequency) {
    // The cast relies on the constructor having installed a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (frequency == Frequency::weekly && !weekdays_) {
        weekdays_ = new WeekdayPicker(this);
        weekdays_->setDays(schedule_.weekdays);
        row->insertWidget(row->indexOf(connecting_) + 1, weekdays_, 0, Qt::AlignVCenter);
        connect(weekdays_, &WeekdayPicker::daysChosen, this,
                [this](WeekdaySet days) { write(changed(schedule_, &ScheduleParameters::weekdays, days)); });
        emit controlsAdded(weekdays_);
    }
    if (frequency == Frequency::once && !date_) {
        date_ = new DateField(this);
        date_->editor()->setAccessibleName(QStringLiteral("Date"));
        date_->setDate(schedule_.date);
        // Placed directly before the second word, so the order stays day cells, date, "at"
        // whichever of the two was made first.
        row->insertWidget(row->indexOf(at_), date_, 0, Qt::AlignVCenter);
        connect(date_, &DateField::dateEdited, this,
                [this](CalendarDate day) { write(changed(schedule_, &ScheduleParameters::date, day)); });
        emit controlsAdded(date_);
    }
    connecting_->setText(frequency == Frequency::daily ? QStringLiteral("at") : QStringLiteral("on"));
    if (weekdays_) {
        weekdays_->setVisible(frequency == Frequency::weekly);
    }
    if (date_) {
        date_->setVisible(frequency == Frequency::once);
    }
    // For daily the connecting word already reads "at"; showing this one too would give "at at".
    at_->setVisible(frequency != Frequency::daily);
}

std::vector<QWidget*> ScheduleRow::tabStops() const {
    std::vector<QWidget*> stops{frequency_};
    // The frequency is tested as well as the pointer, since the cells still exist, hidden, after a
    // switch away from weekly; a daily row yields just menu, time and switch.
    if (schedule_.frequency == Frequency::weekly && weekdays_) {
        for (Weekday day : kAllWeekdays) {
            stops.push_back(weekdays_->cell(day));
        }
    }
    if (schedule_.frequency == Frequency::once && date_) {
        stops.push_back(date_->editor());
    }
    stops.push_back(time_->editor());
    stops.push_back(enabled_);
    return stops;
}

}  // namespace dawnlet
