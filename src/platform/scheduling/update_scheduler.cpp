#include "platform/scheduling/update_scheduler.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace dawnlet {

EverySecondScheduler::EverySecondScheduler(QObject* parent) : UpdateScheduler(parent), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    // Lets the system bundle our wake-up with others; the text changes only
    // once a minute, so a late tick goes unseen.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &UpdateScheduler::updateDue);
    timer_->start();
}

void EverySecondScheduler::planUpdate(Instant) {}

std::string EverySecondScheduler::description() const {
    return "every second";
}

PlannedScheduler::PlannedScheduler(WallClockTimer timer, std::optional<ChangeWatch> watch, NowFunction now,
                                   QObject* parent)
    : UpdateScheduler(parent), timer_(std::move(timer)), watch_(std::move(watch)), now_(std::move(now)) {
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    connect(fallback_, &QTimer::timeout, this, &PlannedScheduler::fire);
    timerNotifier_ = new QSocketNotifier(timer_.fd(), QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, [this] {
        timer_.acknowledge();
        fire();
    });
    if (watch_) {
        watchNotifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Read, this);
        connect(watchNotifier_, &QSocketNotifier::activated, this, [this] {
            if (watch_->takeChanges()) fire();
        });
    }
    planUpdate(now_());
}

void PlannedScheduler::planUpdate(Instant when) {
    const Instant now = now_();
    const Instant due = alarmInstant(when, now);
    if (timer_.setAlarm(due)) {
        fallback_->stop();
        return;
    }
    // Not expected once the timer exists; the next look comes from a plain
    // timer instead of never. One timer, replanned as the alarm would be:
    // every update plans again, so one per plan would pile up.
    using std::chrono::milliseconds;
    fallback_->start(std::clamp(std::chrono::duration_cast<milliseconds>(due - now), milliseconds{0},
                                std::chrono::duration_cast<milliseconds>(kAlarmSafetyInterval)));
}

std::string PlannedScheduler::description() const {
    return "at planned instants of the wall clock";
}

void PlannedScheduler::fire() {
    emit updateDue();
}

std::unique_ptr<UpdateScheduler> makeUpdateScheduler(const std::filesystem::path& settingsFile) {
    if (auto timer = WallClockTimer::create()) {
        return std::make_unique<PlannedScheduler>(std::move(*timer),
                                                  ChangeWatch::create(settingsAndZoneFolders(settingsFile)),
                                                  systemNow);
    }
    return std::make_unique<EverySecondScheduler>();
}

}  // namespace dawnlet
