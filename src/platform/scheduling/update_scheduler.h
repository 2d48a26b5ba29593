#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "platform/wall_clock/wall_clock_timer.h"
#include "time/calendar.h"
#include "time/now.h"

class QSocketNotifier;
class QTimer;

namespace dawnlet {

// Decides when the tray looks at the clock and the settings again. After
// each look the tray says when what it shows can next change
// (`planUpdate`); the scheduler emits `updateDue` then, or earlier when
// something the tray reads may have changed. Main thread only.
class UpdateScheduler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The next update is wanted at `when` at the latest; replaces the
    // instant planned before.
    virtual void planUpdate(Instant when) = 0;
    // For the log, e.g. "at planned instants of the wall clock".
    [[nodiscard]] virtual std::string description() const = 0;

signals:
    void updateDue();
};

// Every second, whatever is planned: where the wall-clock timer is missing.
class EverySecondScheduler final : public UpdateScheduler {
    Q_OBJECT
public:
    explicit EverySecondScheduler(QObject* parent = nullptr);
    void planUpdate(Instant when) override;
    [[nodiscard]] std::string description() const override;

private:
    QTimer* timer_ = nullptr;
};

// At the planned instant on the wall clock, at once when the wall clock is
// set or a watched file changes, and at least once every
// kAlarmSafetyInterval (alarmInstant). Should the
// kernel refuse an alarm, one plain timer (steady time) stands in for it.
class PlannedScheduler final : public UpdateScheduler {
    Q_OBJECT
public:
    PlannedScheduler(WallClockTimer timer, std::optional<ChangeWatch> watch, NowFunction now,
                     QObject* parent = nullptr);
    void planUpdate(Instant when) override;
    [[nodiscard]] std::string description() const override;

private:
    void fire();

    WallClockTimer timer_;
    std::optional<ChangeWatch> watch_;
    NowFunction now_;
    QSocketNotifier* timerNotifier_ = nullptr;
    QSocketNotifier* watchNotifier_ = nullptr;
    QTimer* fallback_ = nullptr;  // stands in for the alarm when the kernel refuses it
};

// The planned scheduler watching the settings file and the host zone,
// or, where the kernel lacks the wall-clock timer, the one-second one.
[[nodiscard]] std::unique_ptr<UpdateScheduler> makeUpdateScheduler(const std::filesystem::path& settingsFile);

}  // namespace dawnlet
