#include "platform/store/reminder_record.h"

#include <QDateTime>
#include <QString>

namespace dawnlet {

std::optional<Instant> remindedWakeUp(const SettingsStore& state) {
    const std::optional<std::string> text = state.text(kRemindedWakeUpKey);
    if (!text) return std::nullopt;
    const QDateTime time = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
    // Without an offset Qt would take the text as local time, which changes
    // with the zone; only what names its instant counts.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime) return std::nullopt;
    return Instant{std::chrono::milliseconds{time.toMSecsSinceEpoch()}};
}

void recordRemindedWakeUp(SettingsStore& state, Instant wakeUp) {
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(wakeUp).time_since_epoch().count();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(milliseconds).toUTC();
    state.setText(kRemindedWakeUpKey, time.toString(Qt::ISODateWithMs).toStdString());
}

}  // namespace dawnlet
